"""Reads mlrt/model_files.tsv, the table of downloadable files that the program's catalogue and
the mirror script share (see the table's own header for its columns)."""
import pathlib
import re

COLUMNS = ["file", "path", "size", "sha256", "state", "upstream"]
STATES = {"published", "placeholder"}
DEFAULT_TABLE = pathlib.Path(__file__).resolve().parent.parent / "mlrt" / "model_files.tsv"
_DIGEST = re.compile(r"^[0-9a-f]{64}$")


class TableError(Exception):
    pass


def read(path=DEFAULT_TABLE):
    """The rows in file order, as dicts; size an int, absent path/sha256/upstream as None."""
    rows = []
    header = None
    for number, line in enumerate(pathlib.Path(path).read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        cells = line.split("\t")
        if header is None:
            if cells != COLUMNS:
                raise TableError(f"{path}:{number}: the header must be {' '.join(COLUMNS)}")
            header = cells
            continue
        if len(cells) != len(COLUMNS):
            raise TableError(f"{path}:{number}: expected {len(COLUMNS)} cells, found {len(cells)}")
        row = dict(zip(COLUMNS, cells))
        if row["state"] not in STATES:
            raise TableError(f"{path}:{number}: unknown state {row['state']!r}")
        if not row["size"].isdigit():
            raise TableError(f"{path}:{number}: size {row['size']!r} is not a number")
        row["size"] = int(row["size"])
        for key in ("path", "sha256", "upstream"):
            if row[key] == "-":
                row[key] = None
        if (row["sha256"] is None) != (row["state"] == "placeholder"):
            raise TableError(f"{path}:{number}: a placeholder has no digest and every other row has one")
        if row["sha256"] is not None and not _DIGEST.match(row["sha256"]):
            raise TableError(f"{path}:{number}: the digest must be 64 lower-case hex digits")
        if row["path"] is not None and not row["path"].startswith("/"):
            raise TableError(f"{path}:{number}: a server path begins with /")
        if any(r["file"] == row["file"] for r in rows):
            raise TableError(f"{path}:{number}: {row['file']} is listed twice")
        rows.append(row)
    if header is None:
        raise TableError(f"{path}: no header")
    return rows


def write(rows, path):
    lines = ["\t".join(COLUMNS)]
    for row in rows:
        cells = [row["file"], row["path"] or "-", str(row["size"]), row["sha256"] or "-", row["state"],
                 row["upstream"] or "-"]
        lines.append("\t".join(cells))
    pathlib.Path(path).write_text("\n".join(lines) + "\n", encoding="utf-8")
