#!/usr/bin/python3
"""Writes one worksheet as a spreadsheet program would, for the order-detail import tests.

Usage: writeimportsheet.py OUTPUT.xlsx ROWS_JSON
ROWS_JSON is a list of rows, each a list of cells: a number becomes a numeric cell, a text
a text cell, null leaves the cell empty. Row 1 holds the column titles.
"""
import json
import sys

import openpyxl


def main():
    path, rows = sys.argv[1], json.loads(sys.argv[2])
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Sheet1"
    for r, row in enumerate(rows, start=1):
        for c, value in enumerate(row, start=1):
            if value is not None:
                sheet.cell(row=r, column=c, value=value)
    book.save(path)


if __name__ == "__main__":
    main()
