"""Prints a workbook as JSON for the export tests: the sheet names and the
first sheet's rows, each cut after its last filled cell."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
rows = []
for row in sheet.iter_rows(values_only=True):
    cells = list(row)
    while cells and cells[-1] is None:
        cells.pop()
    rows.append(cells)
while rows and not rows[-1]:
    rows.pop()
json.dump({"sheets": book.sheetnames, "rows": rows}, sys.stdout, ensure_ascii=False)
