"""The amount rule over the demo's order rows: a row whose stored figures the order screen
would not give back fails the seed build.

The order screen recomputes a detail row's amount whenever its quantity, price, discount or
tax changes: A = price × quantity, times the price percentage / 100 when the table has that
column, rounded to four decimals after each step and to cents at the end (ties to the even
digit). A table with a pre-tax column splits A into pre-tax amount and tax by the row's tax
rate, as its price includes tax or not. The discount rate is percent off and the price
percentage the part of the price paid: the two add up to 100. A stored row that breaks any of
this shows one figure and turns into another at the first edit.

    python3 appserver/seed/gen/amountcheck.py [DATA_FOLDER]

checks the tables of a written seed folder (the generator runs the same check before it
writes them).
"""
import os
import sys
from decimal import Decimal, ROUND_HALF_EVEN

sys.dont_write_bytecode = True

CENT = Decimal("0.01")
TEN_THOUSANDTH = Decimal("0.0001")
HUNDRED = Decimal(100)

# The columns of a priced row, without the module's prefix.
ROLES = ("Price", "Quantity", "Amount", "DiscountRate", "PriceIncludeTax", "TaxRate", "PreTaxAmount", "TaxAmount")
# The price percentage has one name in every table.
PERCENTAGE = "PricePercentage"


def four(v):
    return v.quantize(TEN_THOUSANDTH, ROUND_HALF_EVEN)


def cents(v):
    return v.quantize(CENT, ROUND_HALF_EVEN)


def decimal_of(value):
    """A stored number as a Decimal; None for NULL (the seed's None or "\\N")."""
    if value is None or value == "\\N" or value == "":
        return None
    if isinstance(value, bool):
        return Decimal(int(value))
    return Decimal(str(value))


def flag_of(value):
    if value is None or value == "\\N" or value == "":
        return False
    if isinstance(value, bool):
        return value
    return str(value).strip().lower() in ("1", "true")


def expected_figures(price, quantity, percentage, tax):
    """The figures the order screen computes for a row. percentage: None when the table has no
    percentage column; tax: None without a pre-tax column, else (includes tax, rate)."""
    a = four(price * quantity)
    if percentage is not None:
        a = four(a * percentage / HUNDRED)
    a = cents(a)
    if tax is None:
        return {"Amount": a}
    includes, rate = tax
    r = four(rate / HUNDRED)
    if includes:
        pre = cents(four(a / (1 + r))) if 1 + r != 0 else a
        return {"Amount": a, "PreTaxAmount": pre, "TaxAmount": cents(a - pre)}
    levy = cents(four(a * r))
    return {"PreTaxAmount": a, "TaxAmount": levy, "Amount": cents(a + levy)}


def row_faults(row, columns):
    """What is wrong with one row; columns maps a role (and PERCENTAGE) to its column name."""
    def get(role):
        return row.get(columns[role]) if role in columns else None

    faults = []
    rate = decimal_of(get("DiscountRate"))
    percentage = decimal_of(get(PERCENTAGE))
    for name, v in (("discount rate", rate), ("price percentage", percentage)):
        if v is not None and not 0 <= v <= HUNDRED:
            faults.append("%s %s is not within 0..100" % (name, v))
    if "DiscountRate" in columns and PERCENTAGE in columns and (rate is not None or percentage is not None):
        if rate is None or percentage is None or rate + percentage != HUNDRED:
            faults.append("discount rate %s and price percentage %s do not add up to 100" % (rate, percentage))
    price = decimal_of(get("Price"))
    quantity = decimal_of(get("Quantity"))
    if price is None or quantity is None or "Amount" not in columns:
        return faults
    if PERCENTAGE in columns and percentage is None:
        faults.append("price %s without a price percentage (read as 0)" % price)
        percentage = Decimal(0)
    tax = None
    if all(r in columns for r in ("PreTaxAmount", "TaxRate", "TaxAmount")):
        tax = (flag_of(get("PriceIncludeTax")), decimal_of(get("TaxRate")) or Decimal(0))
    for role, want in expected_figures(price, quantity, percentage if PERCENTAGE in columns else None,
                                       tax).items():
        stored = decimal_of(get(role))
        if stored is None or stored != want:
            faults.append("%s %s, by the rule %s" % (columns[role], stored, want))
    return faults


def priced_tables(modules):
    """(detail table, prefix) of every order module that keeps amounts, each table once."""
    seen = {}
    for m in sorted(modules.values(), key=lambda m: m.no):
        if m.mtype == "Order" and m.detail and m.amount and m.detail not in seen:
            seen[m.detail] = m.prefix or ""
    return sorted(seen.items())


def role_columns(cols, prefix):
    """The columns a table has for the roles: the prefixed name, else the plain one."""
    out = {}
    for role in ROLES:
        for name in (prefix + role, role):
            if name in cols:
                out[role] = name
                break
    if PERCENTAGE in cols:
        out[PERCENTAGE] = PERCENTAGE
    return out


def table_faults(name, cols, rows, prefix=""):
    columns = role_columns(cols, prefix)
    if "Price" not in columns and "DiscountRate" not in columns and PERCENTAGE not in columns:
        return []
    faults = []
    for r in rows:
        row = r if isinstance(r, dict) else dict(zip(cols, r))
        for fault in row_faults(row, columns):
            faults.append("%s %s/%s: %s" % (name, row.get("OrderNo"), row.get("SerialNo"), fault))
    return faults


def check_order_amounts(tables, modules):
    """Raises ValueError listing every order row whose figures break the amount rule."""
    faults = []
    for table, prefix in priced_tables(modules):
        if table in tables:
            cols, rows = tables[table]
            faults += table_faults(table, list(cols), rows, prefix)
    if faults:
        raise ValueError("order rows whose figures break the amount rule:\n  " + "\n  ".join(faults))


def read_tsv(path):
    with open(path, encoding="utf-8") as f:
        cols = f.readline().rstrip("\n").split("\t")
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip("\n")]
    return cols, rows


def check_folder(folder):
    """The check over a written seed folder: every table with an amount and a price."""
    faults = []
    for file in sorted(os.listdir(folder)):
        if not file.endswith(".tsv") or file == "schema.tsv":
            continue
        cols, rows = read_tsv(os.path.join(folder, file))
        if "Amount" in cols and "Price" in cols and "OrderNo" in cols and "SerialNo" in cols:
            faults += table_faults(file[:-4], cols, rows)
    return faults


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")
    faults = check_folder(folder)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
