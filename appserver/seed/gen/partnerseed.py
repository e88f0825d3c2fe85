"""The partner company's overlay (../partner): the tables that make a second stand-in server,
started with --seed-overlay on that folder, a partner of the demo company for the exchange of
orders.

The partner keeps the demo's goods, colours, sizes and other records, but it is another
company with its own account set ("partner"), and it knows the demo company as a customer
and as a supplier under the codes that the demo's own partner records give as
"MyCodeInForeignSystem" (the demo's supplier S003 and customer C001 name the account set
"partner"). Those two records hold the demo's account-set name, which the orders received
from the demo take over.
"""
import copy
import hashlib

ACCOUNT_SET = "partner"
PASSWORD = "908"
COMPANY = "广州白马服装批发商行"
COMPANY_EN = "Guangzhou Baima Garment Wholesale"

# The keys the partner issued for its two links with the demo company, by the partner's table
# that holds the demo's record: the demo's customer record of the partner sends with the one
# for the partner's supplier record, its supplier record with the one for the customer record.
# The partner keeps only their SHA-256 (StandInPartnerKey); fixed so the seed stays the same.
DEMO_LINK_KEYS = {"Customer": "4f1c9a2e7b3d58c06e91a4b7d2c35f80",
                  "Supplier": "b83e5d17c0a94f26e1d7538a9c4b06f2"}


def key_hash(key):
    return hashlib.sha256(key.encode("utf-8")).hexdigest()


PARTNER_KEY_COLUMNS = [("ModuleCode", "varchar(255)"), ("PartnerCode", "varchar(255)"), ("KeyHash", "varchar(64)")]


# The demo company's record in the partner's books.
DEMO_COMPANY = "杭州锦程服饰有限公司"
DEMO_COMPANY_EN = "Hangzhou Jincheng Apparel Co., Ltd."


def _rows(table):
    cols, rows = table
    return list(cols), [dict(r) if isinstance(r, dict) else dict(zip(cols, r)) for r in rows]


def _code_of(rows, partner_column, code_column, account_set):
    """The code the demo's record of this partner carries for the demo in the partner's system."""
    for r in rows:
        if r.get("UserDatabaseName") == account_set and r.get("MyCodeInForeignSystem"):
            return r["MyCodeInForeignSystem"]
    raise ValueError("no demo %s record names the account set %s" % (partner_column, account_set))


def _demo_settings(settings):
    cols, rows = settings
    values = {r[0]: r[1] for r in rows}
    return values


def build(tables):
    """The overlay's tables (name -> (columns, rows)) from the demo's generated tables."""
    demo_name = _demo_settings(tables["StandInSetting"])["DemoAccountSetName"]
    out = {}
    keys = []

    cols, rows = tables["StandInSetting"]
    changed = {"DemoAccountSetName": ACCOUNT_SET, "DemoAccountSetPassword": PASSWORD,
               "DemoAccountSetUserName": COMPANY, "DemoContactInformation": "020-86671234",
               "DemoChannelOfHearingAbout": "合作伙伴账套"}
    out["StandInSetting"] = (cols, [[r[0], changed.get(r[0], r[1])] for r in rows])

    cols, rows = _rows(tables["Company"])
    company = copy.deepcopy(rows[0])
    company.update({"CompanyCode": "001", "CompanyName": COMPANY, "CompanyName_English": COMPANY_EN,
                    "TaxpayerID": "91440101MA59B2XK3Q", "LegalPerson": "黄志明", "TelephoneNo": "020-86671234",
                    "FaxNo": "020-86671235", "Email": "sales@baima.example", "Address": "广州市越秀区站南路16号",
                    "BankName": "中国建设银行广州站前支行", "BankAccount": "4405015900001234567",
                    "WebSite": "https://baima-wholesale.example"})
    out["Company"] = (cols, [company])

    for table, key, code_column, name_column in (("Customer", "CustomerNo", "CustomerCode", "CustomerName"),
                                                 ("Supplier", "SupplierNo", "SupplierCode", "SupplierName")):
        cols, rows = _rows(tables[table])
        # The demo's supplier record names the code the demo has as the partner's customer,
        # and the demo's customer record the code it has as the partner's supplier.
        demo_table = "Supplier" if table == "Customer" else "Customer"
        _, demo_rows = _rows(tables[demo_table])
        code = _code_of(demo_rows, demo_table, code_column, ACCOUNT_SET)
        kept = []
        for r in rows:
            r = dict(r)
            # The partner's own partners are not the demo's partner servers.
            for c in ("UserIp", "UserPortNo", "UserDatabaseName", "MyCodeInForeignSystem", "PartnerKey"):
                if c in r:
                    r[c] = None
            kept.append(r)
        if any(r.get(code_column) == code for r in kept):
            raise ValueError("%s: code %s is taken" % (table, code))
        demo = {c: None for c in cols}
        template = kept[0]
        demo.update({key: max(r[key] for r in kept) + 1, code_column: code, name_column: DEMO_COMPANY,
                     name_column + "_English": DEMO_COMPANY_EN, "UserDatabaseName": demo_name,
                     "ContactPerson": "王建国", "TelephoneNo": "0571-88886000",
                     "CreateDate": template.get("CreateDate"), "EditDate": template.get("EditDate")})
        # The partner has no orders with the demo company yet: it owes it nothing.
        if "UnFinishAmount" in cols:
            demo["UnFinishAmount"] = "0"
        for c in (table + "TypeNo",):
            if c in cols:
                demo[c] = template.get(c)
        for c in ("UserDatabaseName", "ContactPerson", "TelephoneNo", name_column + "_English"):
            if c not in cols:
                cols.append(c)
        kept.append({c: demo.get(c) for c in cols})
        out[table] = (cols, [{c: r.get(c) for c in cols} for r in kept])
        keys.append(["frm" + table, code, key_hash(DEMO_LINK_KEYS[table])])
    out["StandInPartnerKey"] = (["ModuleCode", "PartnerCode", "KeyHash"], keys)
    return out
