"""Every CSV download of the static site, read back by Python's csv module, a reader that is not
ours: the plain form in the RFC 4180 dialect, the spreadsheet form (byte-order mark, ";") in the
same dialect with its separator. Both give the same rows, the spreadsheet's dates and decimal
commas turned back into the plain form's, every row as wide as its header.

csv_forms_test.py CLI LIVE_DB
"""

import csv
import io
import os
import re
import subprocess
import sys
import tempfile

BOM = b"\xef\xbb\xbf"
DATE = re.compile(r"^(\d\d)\.(\d\d)\.(\d{4})(.*)$", re.S)
DECIMAL = re.compile(r"^\(?-?\d+,\d+\)?$")


def plain_of(field):
    """A spreadsheet field as the plain form writes it."""
    m = DATE.match(field)
    if m:
        return f"{m[3]}-{m[2]}-{m[1]}{m[4]}"
    return field.replace(",", ".") if DECIMAL.match(field) else field


def rows(raw, delimiter):
    return list(csv.reader(io.StringIO(raw, newline=""), dialect="excel", delimiter=delimiter, strict=True))


def check(plain_path, sheet_path):
    with open(plain_path, "rb") as f:
        plain = f.read()
    with open(sheet_path, "rb") as f:
        sheet = f.read()
    assert not plain.startswith(BOM), plain_path
    assert sheet.startswith(BOM), sheet_path
    p = rows(plain.decode("utf-8"), ",")
    s = rows(sheet[len(BOM):].decode("utf-8"), ";")
    assert p and len(p) == len(s), f"{plain_path}: {len(p)} rows, {len(s)} in the spreadsheet form"
    assert len(p[0]) == len(s[0]), plain_path
    for n, (a, b) in enumerate(zip(p[1:], s[1:]), start=2):
        assert len(a) == len(p[0]) and len(b) == len(p[0]), f"{plain_path} row {n}: {len(a)}/{len(b)} fields"
        assert a == [plain_of(x) for x in b], f"{plain_path} row {n}:\n{a}\n{b}"
    return len(p) - 1


def site_of(cli, db, out, env):
    subprocess.run([cli, "--db", db, "site", "--out", out], check=True, env=env, stdout=subprocess.DEVNULL)
    pairs = []
    for folder, _, files in os.walk(out):
        for name in files:
            if name.endswith("-excel.csv"):
                plain = os.path.join(folder, name[: -len("-excel.csv")] + ".csv")
                assert os.path.isfile(plain), plain
                pairs.append((plain, os.path.join(folder, name)))
    return pairs


def main(cli, live_db):
    with tempfile.TemporaryDirectory(prefix="korax-csv-") as tmp:
        env = dict(os.environ, KORAX2WEB_SETTINGS_DIR=os.path.join(tmp, "settings"))
        os.mkdir(env["KORAX2WEB_SETTINGS_DIR"])
        # A generated club season, and the race day with names of quotes, markup and emoji.
        subprocess.run([cli, "demo", os.path.join(tmp, "demo")], check=True, env=env, stdout=subprocess.DEVNULL)
        subprocess.run([live_db, "make", os.path.join(tmp, "odd"), "1"], check=True, stdout=subprocess.DEVNULL)
        for name in ("demo", "odd"):
            pairs = site_of(cli, os.path.join(tmp, name, "trakondatv1.mdb"), os.path.join(tmp, name + "-site"), env)
            assert len(pairs) > 10, f"{name}: {len(pairs)} CSV downloads"
            total = sum(check(p, s) for p, s in pairs)
            assert total > 0, name
            print(f"{name}: {len(pairs)} downloads, {total} rows alike in both forms")
    print("ok")


if __name__ == "__main__":
    main(*sys.argv[1:3])
