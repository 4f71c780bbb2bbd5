"""Writes and reads dBASE tables with Debian's python3-dbf and python3-dbfread,
for the engine's interop tests. Every command prints the table in one
canonical text form, one line per record in stored order:

    <flag>|<NAME>=<value>|...

flag is "*" for a deleted record and "-" for a live one; text and memo values
are the hex of their CP1250 bytes (character columns without trailing blanks),
numbers are decimal without trailing zeros of a fraction, logicals T, F or empty, dates YYYYMMDD or empty.

    dbf_tool.py write-dbf DIR      python3-dbf writes DIR/pyt.dbf (dBASE III+ with memo)
    dbf_tool.py dump-dbf FILE      python3-dbf reads FILE
    dbf_tool.py dump-dbfread FILE  python3-dbfread reads FILE (live records only)
"""
import datetime
import decimal
import sys


def canon(kind, value):
    if value is None:
        return ""
    if kind in ("C", "M"):
        if isinstance(value, str):
            value = value.encode("cp1250")
        if kind == "C":
            value = value.rstrip(b" ")
        return value.hex()
    if kind in ("N", "F"):
        if isinstance(value, float) or isinstance(value, decimal.Decimal):
            if value != int(value):
                return ("%.6f" % value).rstrip("0").rstrip(".")
            value = int(value)
        return str(value)
    if kind == "L":
        return "T" if value else "F"
    if kind == "D":
        return value.strftime("%Y%m%d")
    raise SystemExit("unknown column type " + kind)


def line(deleted, names, kinds, values):
    return ("*" if deleted else "-") + "".join(
        "|%s=%s" % (n, canon(k, v)) for n, k, v in zip(names, kinds, values))


ROWS = [
    (1, "\u017dlt\u00fd k\u00f4\u0148 - \u010c\u0161\u0165\u00e1\u017e", True,
     "\\Hudba\\\u017dlt\u00fd_k\u00f4\u0148.mp3,A---,5.3.2003,4711\r\n\\Hudba,----,5.3.2003,0\r\n",
     datetime.date(2003, 3, 5), 12.5),
    (2, "DISK_2", False, "", None, None),
    (3, "Pr\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd", None, "riadok 1\r\nriadok 2\r\n" * 200,
     datetime.date(1999, 12, 31), -3.25),
    (4, "deleted one", True, "gone\r\n", datetime.date(2020, 1, 1), 0),
]


def write_dbf(folder):
    import dbf
    layout = "PORADIE N(6,0); NAZOV_CD C(254); CONT_MP3 L; SUBORY M; IN_DATE_1 D; CENA N(8,2)"
    table = dbf.Table(folder + "/pyt.dbf", layout, dbf_type="db3", codepage="cp1250")
    table.open(dbf.READ_WRITE)
    for row in ROWS:
        table.append(row)
    dbf.delete(table[3])
    table.close()
    names = ["PORADIE", "NAZOV_CD", "CONT_MP3", "SUBORY", "IN_DATE_1", "CENA"]
    kinds = ["N", "C", "L", "M", "D", "N"]
    for i, row in enumerate(ROWS):
        print(line(i == 3, names, kinds, row))


def dump_dbf(path):
    import dbf
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    names = [n.upper() for n in table.field_names]
    kinds = [chr(table.field_info(n).field_type) if isinstance(table.field_info(n).field_type, int)
             else str(table.field_info(n).field_type)[0] for n in table.field_names]
    kinds = [k if k in "CNLDMF" else "?" for k in kinds]
    for record in table:
        values = [record[n] for n in table.field_names]
        print(line(dbf.is_deleted(record), names, kinds, values))
    table.close()


def dump_dbfread(path):
    import dbfread
    table = dbfread.DBF(path, encoding="cp1250", char_decode_errors="strict")
    names = [f.name.upper() for f in table.fields]
    kinds = [f.type for f in table.fields]
    for record in table:
        print(line(False, names, kinds, [record[f.name] for f in table.fields]))


if __name__ == "__main__":
    command, argument = sys.argv[1], sys.argv[2]
    {"write-dbf": write_dbf, "dump-dbf": dump_dbf, "dump-dbfread": dump_dbfread}[command](argument)
