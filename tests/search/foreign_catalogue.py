"""Writes a catalogue main.dbf/main.dbt with another dBASE tool, for the
search tests: the same discs must search the same as in our own tables.

    foreign_catalogue.py DIR < discs

Each line of standard input is one disc, tab-separated: PORADIE, the hex of
the CP1250 name, T or F, the file count, the hex of the CP1250 memo, the hex
of the CP1250 note, and the insertion date YYYYMMDD (or nothing).
python3-dbf writes a dBASE III+ table with its own memo layout.
"""
import datetime
import sys

import dbf


def main(folder):
    layout = ("PORADIE N(6,0); NAZOV_CD C(254); CONT_MP3 L; SUBOROV_CD N(8,0); SUBORY M; "
              "POZNAMKA C(70); IN_DATE_1 D")
    table = dbf.Table(folder + "/main.dbf", layout, dbf_type="db3", codepage="cp1250")
    table.open(dbf.READ_WRITE)
    for line in sys.stdin.read().splitlines():
        number, name, music, count, memo, note, date = line.split("\t")
        text = lambda h: bytes.fromhex(h).decode("cp1250")
        day = datetime.date(int(date[:4]), int(date[4:6]), int(date[6:])) if date else None
        table.append((int(number), text(name), music == "T", int(count), text(memo), text(note), day))
    table.close()


if __name__ == "__main__":
    main(sys.argv[1])
