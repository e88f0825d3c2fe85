/*
 * Builds the constant method table by expanding TESMORA_SERVER_METHODS twice: first into a
 * parameter array for each method, then into TRpcMethod entries that point at those arrays and
 * turn the result token into an optional type. A compile-time check ties each entry's number to
 * its position, and ServerMethodByNumber relies on that to index directly. The lookup functions
 * and RpcSignature only read this table.
 */
#include "platform/rpc/methodtable.h"

#include "platform/rpc/rpcexpand.h"

#include <array>
#include <cstring>

namespace {

// One parameter array per method, each ending in an unused row so that methods
// without parameters still have a valid array.
#define X(number, name, result, ...) constexpr TRpcParam Params_##name[] = {TESMORA_RPC_ROWS(__VA_ARGS__) TRpcParam{}};
TESMORA_SERVER_METHODS(X)
#undef X

constexpr std::optional<TRpcType> ResultOf(const char *token)
{
    // Position i becomes TRpcType(i), so this order must follow the enum's order; a token matching
    // none of these names, such as "None", yields no result type.
    constexpr const char *names[] = {"Int32", "Int64", "Text", "Boolean", "Packet", "Currency", "DateTime", "Object"};
    for (int i = 0; i < RpcTypeCount; ++i) {
        const char *a = names[i];
        const char *b = token;
        // A hand-written comparison keeps the function constexpr, which std::strcmp is not.
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        // A match needs both texts to end together: "Int32" against "Int" stops at '3' with *a
        // nonzero and fails.
        if (*a == 0 && *b == 0)
            return TRpcType(i);
    }
    return std::nullopt; // "None"
}

// The size minus one leaves out the closing TRpcParam{} row, so a method without parameters gets
// an empty span.
#define X(number, name, result, ...)                                                                          \
    TRpcMethod{number, #name, std::span<const TRpcParam>(Params_##name, std::size(Params_##name) - 1),        \
               ResultOf(#result)},
constexpr std::array<TRpcMethod, ServerMethodCount> Methods = {TESMORA_SERVER_METHODS(X)};
#undef X

constexpr bool NumberedInOrder()
{
    // Checking number == index + 1 for every entry rules out gaps, duplicates and reordering at
    // compile time.
    for (size_t i = 0; i < Methods.size(); ++i) {
        if (Methods[i].number != int(i) + 1)
            return false;
    }
    return true;
}
static_assert(NumberedInOrder(), "server methods must be listed by number, from 1 without gaps");

} // namespace

bool TRpcMethod::HasVersion() const
{
    // The first parameter must be Var Int32 and named exactly "intVersionNo"; a method without
    // parameters never qualifies.
    return !params.empty() && params[0].direction == TRpcDirection::Var && params[0].type == TRpcType::Int32 &&
           std::strcmp(params[0].name, "intVersionNo") == 0;
}

bool TRpcMethod::HasCode() const
{
    // Only the type and name of the second parameter are checked, not its direction.
    return params.size() >= 2 && params[1].type == TRpcType::Int64 && std::strcmp(params[1].name, "intCode") == 0;
}

int TRpcMethod::VarCount() const
{
    int count = 0;
    for (const TRpcParam &p : params)
        count += p.direction == TRpcDirection::Var ? 1 : 0;
    return count;
}

std::span<const TRpcMethod> ServerMethodTable()
{
    return Methods;
}

const TRpcMethod *FindServerMethod(QStringView name)
{
    for (const TRpcMethod &m : Methods) {
        if (name == QLatin1StringView(m.name))
            return &m;
    }
    return nullptr;
}

const TRpcMethod *ServerMethodByNumber(int number)
{
    if (number < 1 || number > ServerMethodCount)
        return nullptr;
    // Valid only because of the static_assert above: number n sits at index n - 1.
    return &Methods[size_t(number - 1)];
}

QByteArray RpcSignature(const TRpcMethod &method)
{
    QByteArray text;
    // Example: (Var Int32, In Text) returning nothing gives "Var Int32,In Text->None"; with no
    // parameters the text begins at "->".
    for (const TRpcParam &p : method.params) {
        if (!text.isEmpty())
            text += ',';
        text += p.direction == TRpcDirection::Var ? "Var " : "In ";
        text += RpcTypeName(p.type);
    }
    text += "->";
    text += method.result ? RpcTypeName(*method.result) : "None";
    return text;
}
