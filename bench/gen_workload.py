#!/usr/bin/env python3
"""Writes a macro source of a given size for measuring the compiler.

Kinds of workload:
  small     many small everyday macros: declarations, assignments, loops,
            conditions, labels, editor commands, functions, system variables,
            key lists and key bindings
  large     few macros whose code comes close to the 32,510-byte limit
  text      comment- and literal-heavy text
  real      arithmetic on real numbers, with many real literals

The output is deterministic for a kind, a size and a seed, and every
workload compiles without an error.
"""

import argparse
import random
import sys

KEYS = ["<F1>", "<F9>", "<ALTT>", "<CTRLF2>", "<SHFTF5>", "<CTRLHOME>", "<ALTX>", "<F12>"]
FLAGS = ["", " TRANS", " HIDDEN", " PERM", " TRANS HIDDEN", " DUMP"]
MODES = ["", " FROM EDIT", " FROM ALL", " FROM DOS_SHELL"]
WORDS = ("line block window margin search replace column buffer marker file "
         "record screen format indent cursor message word page tab").split()


def macro_name(number):
    """A name of at most eight characters, unique for numbers below 36**6."""
    digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    text = ""
    while True:
        number, digit = divmod(number, 36)
        text = digits[digit] + text
        if number == 0:
            break
    return "M" + text.rjust(6, "0")


def words(rng, count):
    return " ".join(rng.choice(WORDS) for _ in range(count))


def header(rng, number):
    key = " TO " + rng.choice(KEYS) if rng.random() < 0.3 else ""
    return "$MACRO " + macro_name(number) + key + rng.choice(MODES) + rng.choice(FLAGS) + ";\n"


def small_macro(rng, number):
    n = rng.randint(1, 200)
    text = rng.choice(WORDS)
    body = [
        "{ " + words(rng, rng.randint(3, 12)) + " }\n",
        header(rng, number),
        "  DEF_INT(I, J, K);\n",
        "  DEF_STR(S, T);\n",
        "  DEF_REAL(R);\n",
        "  DEF_CHAR(C);\n",
        f"  I := {n};\n",
        "  J := (I * 3 + 7) / 2 - $1F;\n",
        f"  S := '{text} ' + STR(I) + ' of ' + STR(J);\n",
        "  R := REAL_I(I) / 3.25 + 150.5;\n",
        "  TOF;\n",
        "  WHILE NOT(AT_EOF) AND (K < I) DO\n",
        "    EOL;\n",
        "    IF (C_COL > 1) AND (CUR_CHAR = ' ') THEN\n",
        "      BACK_SPACE;\n",
        "    ELSE\n",
        "      DOWN;\n",
        "    END;\n",
        "    ++ K;\n",
        "  END;\n",
        "  IF LENGTH(S) = 0 THEN GOTO DONE; END;\n",
        "  C := COPY(S, 1, 1);\n",
        "  T := CAPS(S) + ', ' + DATE + ' ' + TIME;\n",
        "  GOTO_LINE(I + 1);\n",
        "  RIGHT_MARGIN := 76;\n",
        "  INSERT_MODE := TRUE;\n",
        "  TEXT_COLOR := WHITE + (BLUE * 16);\n",
        "  MAKE_MESSAGE(T);\n",
        "  CALL STEP;\n",
        "  -- J;\n",
    ]
    if rng.random() < 0.3:
        body.append("  KEY_IN(<ENTER><HOME>);\n")
    if rng.random() < 0.2:
        body.append("  MACRO_TO_KEY(" + rng.choice(KEYS) + ", 'TRIMALL', EDIT);\n")
    if rng.random() < 0.2:
        body.append("  CMD_TO_KEY(<F9>, SAVE_FILE, ALL);\n")
    if rng.random() < 0.1:
        body.append("  UNASSIGN_KEY($4400, EDIT);\n")
    body += [
        "  GOTO DONE;\n",
        "STEP: WORD_RIGHT;\n",
        "  RET;\n",
        "DONE:\n",
        "END_MACRO;\n\n",
    ]
    return "".join(body)


# Statements of a known code size, for filling a macro close to the limit:
# (text, bytes of code).
LARGE_STATEMENTS = [
    ("  I := I + 1;\n", 7),
    ("  S := S + 'ab';\n", 9),
    ("  IF I > 10 THEN I := 0; END;\n", 12),
    ("  CR;\n", 2),
    ("  GOTO_LINE(I * 2);\n", 7),
    ("  R := R * 1.5;\n", 13),
]
CODE_LIMIT = 32510
LARGE_TARGET = CODE_LIMIT - 20


def large_macro(rng, number):
    body = [header(rng, number), "  DEF_INT(I);\n  DEF_STR(S);\n  DEF_REAL(R);\n"]
    size = 5 + 4  # the code prefix, END_MACRO and the final byte
    while True:
        text, cost = rng.choice(LARGE_STATEMENTS)
        if size + cost > LARGE_TARGET:
            break
        body.append(text)
        size += cost
    body.append("END_MACRO;\n\n")
    return "".join(body)


def text_macro(rng, number):
    body = ["{ " + words(rng, rng.randint(40, 120)) + "\n  { " + words(rng, 20) + " }\n}\n",
            header(rng, number), "  DEF_STR(S);\n"]
    for _ in range(rng.randint(3, 8)):
        literal = words(rng, 40)[: rng.randint(20, 240)].replace("'", "''")
        body.append("  S := '" + literal + "';  { " + words(rng, 8) + " }\n")
        body.append("  TEXT(S + '|13|10');\n")
    body.append("END_MACRO;\n\n")
    return "".join(body)


def real_literal(rng):
    value = rng.uniform(0.0001, 100000.0)
    if rng.random() < 0.3:
        return f"{rng.uniform(1.0, 9.99):.6f}E{rng.randint(0, 20)}"
    return f"{value:.{rng.randint(1, 9)}f}"


def real_macro(rng, number):
    body = [header(rng, number), "  DEF_REAL(R, X, Y);\n  DEF_INT(I);\n"]
    for _ in range(rng.randint(4, 10)):
        terms = " ".join(rng.choice(["+", "-", "*", "/"]) + " " + real_literal(rng) for _ in range(rng.randint(2, 6)))
        body.append("  R := X " + terms + ";\n")
        body.append("  IF R > " + real_literal(rng) + " THEN Y := R / " + real_literal(rng) + "; END;\n")
    body.append("  I := INT_R(R);\nEND_MACRO;\n\n")
    return "".join(body)


KINDS = {"small": small_macro, "large": large_macro, "text": text_macro, "real": real_macro}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=sorted(KINDS))
    parser.add_argument("megabytes", type=float, help="size of the source, in millions of bytes")
    parser.add_argument("output", help="the source file to write")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    make = KINDS[args.kind]
    wanted = int(args.megabytes * 1_000_000)
    written = 0
    with open(args.output, "w", encoding="ascii", newline="\r\n") as out:
        out.write("$MACRO_FILE " + args.kind.upper() + "\n")
        number = 0
        while written < wanted:
            text = make(rng, number)
            out.write(text)
            written += len(text) + text.count("\n")
            number += 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
