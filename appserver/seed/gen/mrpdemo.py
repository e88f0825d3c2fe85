"""What the MRP screen offers and what a run over the demo finds.

The manufacture of the white crew-neck T-shirts (the first manufacture order) has had its
materials planned already: its material list was made and its fabric bought, so it is
marked planned and no later run offers it again. What it still needs of its material list
(labels, tags, bags and print panels, 200 each) counts against the stock of a later run.
The manufacture of the jogging trousers G010 is audited, unfinished and unplanned: the
screen offers it, and the trousers get a bill of materials so that a run over it has
something to buy.
"""

PLANNED_ORDER = 2406110001
TROUSERS = 10
# material, quantity per piece: fleece, sewing thread, woven label, tag, bag
TROUSERS_COMPONENTS = [(4, "1.1"), (7, "0.06"), (8, "1"), (9, "1"), (10, "1")]


def add_orders(o):
    """Runs after every manufacture order is made."""
    for row in o.t.rows["GoodsManufactureOrder"]:
        row["MrpPlannedFlag"] = row["OrderNo"] == PLANNED_ORDER
    for material, quantity in TROUSERS_COMPONENTS:
        o.t.add("GoodsComponent", {"GoodsNo": TROUSERS, "MaterialNo": material, "Quantity": quantity})
