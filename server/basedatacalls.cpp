/*
 * Wraps the base-data server methods in the shared call helpers. Each wrapper copies its var
 * inputs into locals inside a call step that may run once per attempt. It hands the server's
 * outputs back to the caller's references only from a separate accept step, so the server call
 * never writes the caller's keys, SKU or usage fields directly. Result-number wrappers go through
 * RunResultCall or RunUsageResultCall. The SKU check builds its own steps because its answer is a
 * bool.
 */
#include "server/basedatacalls.h"

#include "server/wrapperhelpers.h"

using namespace ServerWrappers;

qint32 CallSaveBaseData(TServerCallContext &context, int moduleNo, const TPacketVariant &originalData,
                        TClientDataSet &dataSet, QString &keyFieldValue, QString &anotherKeyFieldValue,
                        THintBox hintBox)
{
    // Locals receive the keys the server writes back, so the caller's strings change only when the
    // accept step copies them.
    QString key;
    QString anotherKey;
    // Posting is the caller's data, not the connection: a record that cannot be posted
    // raises to the caller instead of counting as a failed attempt.
    PostPending(dataSet);
    return RunResultCall(
        context, hintBox,
        [&](qint32 &versionNo) {
            // The keys are reloaded from the caller's inputs at the start of every call, so a
            // repeated attempt sends the original keys and not what an earlier attempt left in the
            // locals.
            key = keyFieldValue;
            anotherKey = anotherKeyFieldValue;
            // Both packets are built inside the step, from the as-loaded packet and from the
            // dataset's data as it stands after the post above.
            const TPacketVariant original = Packed(originalData);
            const TPacketVariant data = PackedData(dataSet);
            return GetServerMethods(context).SaveBaseData(versionNo, context.UserDatabaseCode, moduleNo, original,
                                                          data, key, anotherKey, context.CurrentEmployeeNo);
        },
        [&] {
            keyFieldValue = key;
            anotherKeyFieldValue = anotherKey;
        });
}

qint32 CallSaveGoodsWithSKU(TServerCallContext &context, int moduleNo, const TPacketVariant &originalData,
                            TClientDataSet &dataSet, const TPacketVariant &skuOriginalData, TClientDataSet &skuRows,
                            QString &keyFieldValue, QString &anotherKeyFieldValue, QString &sku,
                            qint32 &useModuleNo, QString &usedKeyFieldValue)
{
    // Five locals mirror the five var outputs, one each.
    QString key, anotherKey, skuOut, usedKey;
    qint32 module = 0;
    // Both datasets are posted before the call, so an edit in progress on the goods record or on
    // an SKU row is part of the packed data.
    PostPending(dataSet);
    PostPending(skuRows);
    return RunResultCall(
        context, THintBox::NotShown,
        [&](qint32 &versionNo) {
            key = keyFieldValue;
            anotherKey = anotherKeyFieldValue;
            // The SKU, using module and used key are reset to empty, 0 and empty rather than
            // seeded from the caller: only the two keys travel in both directions.
            skuOut.clear();
            module = 0;
            usedKey.clear();
            const TPacketVariant original = Packed(originalData);
            const TPacketVariant data = PackedData(dataSet);
            const TPacketVariant skuOriginal = Packed(skuOriginalData);
            const TPacketVariant skus = PackedData(skuRows);
            return GetServerMethods(context).SaveGoodsWithSKU(versionNo, context.UserDatabaseCode, moduleNo, original,
                                                              data, skuOriginal, skus, key, anotherKey, skuOut,
                                                              module, usedKey, context.CurrentEmployeeNo);
        },
        [&] {
            keyFieldValue = key;
            anotherKeyFieldValue = anotherKey;
            sku = skuOut;
            useModuleNo = module;
            usedKeyFieldValue = usedKey;
        });
}

qint32 CallInterfaceDeleteBaseData(TServerCallContext &context, int moduleNo, const QString &keyFieldValue,
                                   qint32 &useModuleNo, QString &usedKeyFieldValue)
{
    // The helper receives the caller's useModuleNo and usedKeyFieldValue and gives the lambda its
    // own module and key slots, which the server call fills.
    return RunUsageResultCall(context, THintBox::Shown, useModuleNo, usedKeyFieldValue,
                              [&](qint32 &versionNo, qint32 &module, QString &usedKey) {
                                  return GetServerMethods(context).InterfaceDeleteBaseData(
                                      versionNo, context.UserDatabaseCode, moduleNo, keyFieldValue,
                                      context.CurrentEmployeeNo, module, usedKey);
                              });
}

qint32 CallCheckDataUsage(TServerCallContext &context, int moduleNo, const QString &fieldValue,
                          qint32 &useModuleNo, QString &keyFieldValue)
{
    // This uses the same helper as the delete but without a hint box. fieldValue is the value
    // being checked, and keyFieldValue receives the key the server names.
    return RunUsageResultCall(context, THintBox::NotShown, useModuleNo, keyFieldValue,
                              [&](qint32 &versionNo, qint32 &module, QString &key) {
                                  return GetServerMethods(context).CheckDataUsage(
                                      versionNo, context.UserDatabaseCode, moduleNo, fieldValue, module, key);
                              });
}

bool CallCheckEditedGoodsSKU(TServerCallContext &context, const TPacketVariant &skuRows, QString &sku,
                             QString &goodsCode)
{
    QString skuOut;
    QString goodsCodeOut;
    // answer stays false unless the accept step runs, so a call that never reaches it returns
    // false.
    bool answer = false;
    bool pending = false;
    TServerCallSteps steps;
    steps.call = [&](qint32 &versionNo) {
        // sku and goodsCode are sent in both directions: seeded from the caller on each attempt,
        // and copied back only on accept.
        skuOut = sku;
        goodsCodeOut = goodsCode;
        const TPacketVariant packed = Packed(skuRows);
        // The server's bool is held in pending until the step is accepted, so an attempt that is
        // not accepted cannot change the answer.
        pending = GetServerMethods(context).CheckEditedGoodsSKU(versionNo, context.UserDatabaseCode, packed, skuOut,
                                                                goodsCodeOut);
    };
    steps.accept = [&] {
        answer = pending;
        sku = skuOut;
        goodsCode = goodsCodeOut;
    };
    RunServerCall(context, steps);
    return answer;
}

qint32 CallServerInsertEmployeeModuleRight(TServerCallContext &context, int employeeNo)
{
    // No accept step is passed, because this call has no var outputs, only the result number.
    return RunResultCall(context, THintBox::Shown, [&](qint32 &versionNo) {
        return GetServerMethods(context).ServerInsertEmployeeModuleRight(versionNo, context.UserDatabaseCode,
                                                                         employeeNo);
    });
}

qint32 CallServerInsertEmployeeModuleOperationRight(TServerCallContext &context, int employeeNo)
{
    return RunResultCall(context, THintBox::Shown, [&](qint32 &versionNo) {
        return GetServerMethods(context).ServerInsertEmployeeModuleOperationRight(versionNo, context.UserDatabaseCode,
                                                                                  employeeNo);
    });
}

qint32 CallServerSaveOperationLog(TServerCallContext &context, int moduleNo, int employeeNo,
                                  const QString &operationContent)
{
    return RunResultCall(context, THintBox::Shown, [&](qint32 &versionNo) {
        return GetServerMethods(context).ServerSaveOperationLog(versionNo, context.UserDatabaseCode, moduleNo,
                                                                employeeNo, operationContent);
    });
}
