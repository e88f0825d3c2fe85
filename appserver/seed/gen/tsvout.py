"""Writing seed tables in the TSV convention of ../data/README.md.

A value is written as text: None is the NULL marker \\N, booleans 1/0, numbers in
their plain decimal form; a backslash, tab, line feed and carriage return inside a
text are escaped so that every row stays on one line.
"""
import os

NULL = "\\N"


def escape(value):
    if value is None:
        return NULL
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        text = repr(value)
        return text[:-2] if text.endswith(".0") else text
    text = str(value)
    if text == NULL:
        raise ValueError("a text equal to the NULL marker cannot be stored")
    return (text.replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\n", "\\n").replace("\r", "\\r"))


def write_table(folder, name, columns, rows):
    """Writes <folder>/<name>.tsv: the header line, then one line per row."""
    if len(set(columns)) != len(columns):
        raise ValueError("%s: repeated column name" % name)
    path = os.path.join(folder, name + ".tsv")
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("\t".join(columns) + "\n")
        for number, row in enumerate(rows, start=2):
            if isinstance(row, dict):
                unknown = set(row) - set(columns)
                if unknown:
                    raise ValueError("%s line %d: unknown columns %s" % (name, number, sorted(unknown)))
                values = [row.get(c) for c in columns]
            else:
                values = list(row)
            if len(values) != len(columns):
                raise ValueError("%s line %d: %d values for %d columns"
                                 % (name, number, len(values), len(columns)))
            out.write("\t".join(escape(v) for v in values) + "\n")
    return path
