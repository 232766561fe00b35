#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Run from anywhere; it only adds or replaces the files named seed_*. The
layouts of the inputs are described at the top of each target's source.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(d, "seed_" + name), "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- list_read
def list_seed(kinds, text, from_file=False):
    head = len(kinds) | (16 if from_file else 0)
    b = bytes([head])
    for k in kinds:
        if k == "i":
            b += bytes([0])
        elif k == "r":
            b += bytes([1])
        else:  # character item of length n: ("a", n)
            b += bytes([3 * k[1] + 2])
    return b + text.encode("latin-1")


R, I = "r", "i"
list_cases = {
    "empty_field": ([R, R, R], "1.5,,3"),
    "slash": ([R, R, R], "1.5 / 7"),
    "eof": ([R, R], "1.5"),
    "reals": ([R] * 10, "1 1. .5 2.5e-3 2.5-3 1d3 1D-3 +2.5+3 Inf -infinity"),
    "nan": ([R, R, R], "NaN nan(123) -NAN"),
    "repeat": ([R, R, R, R, I, I], "3*1.5 2* 4*7"),
    "quoted": ([("a", 8), ("a", 4), ("a", 80)], "'it''s' \"say \"\"hi\"\"\" word"),
    "separators": ([I, I, I, I], "  12;  -4 ,+7\t9"),
    "int_errors": ([I, I], "-4.0 5"),
    "spectrum_entry": ([I, R, R, ("a", 8), ("a", 80)], " 2  0.35  1.0  XMCD  exp_mcd.dat"),
    "variable_entry": ([("a", 8), R, R, R, R, R], " 10Dq  1.80  1.00  0.50  2.50  3.00"),
    "huge": ([R, R, I], "1e400 -1e-400 99999999999"),
    "file": ([R, R, R, R, R, R], "700.0 1.5\n\n  9.9, 2\r\n3 4 5\n", True),
    "file_short": ([I, I, I], "1\n2\n", True),
    "i8": ([], "   -4   "),
    "file_i8": ([R], "1\n  -4\n-4.0\n 12 34 5\n+99999999\n", True),
}
for name, case in list_cases.items():
    put("list_read", name, list_seed(*case))


# ---------------------------------------------------------------- format
def s_item(text):
    return bytes([0, len(text)]) + text.encode("latin-1")


def i_item(v):
    return bytes([1]) + struct.pack("<i", v)


def r_item(v):
    return bytes([2]) + struct.pack("<d", v)


def nice_item(k, scale=4):
    return bytes([3, k, scale])


def fmt_seed(literal, items, flags=0):
    return literal.encode() + b"\n" + bytes([flags]) + b"".join(items)


fmt_cases = {
    "afun": ("(a,i3,4f15.7)", [s_item("afun="), i_item(2), r_item(1.25), r_item(-0.004), r_item(0.125), r_item(1e10)]),
    "vertex": ("(f10.6,(t11,30f6.2))", [r_item(0.5)] + [r_item(150.25 - k) for k in range(35)]),
    "scan": ("(a,f10.6,(t16,30f6.2))", [s_item("SCAN_"), r_item(0.1)] + [r_item(k * 0.37) for k in range(40)]),
    "nspect": ("(f9.3,1p,e12.4)", [r_item(700.0), r_item(123.45)]),
    "rms": ("(a,1p,e12.4,a,e12.4,2x,a)", [s_item("  RMS"), r_item(2.5), s_item("  multiplier"), r_item(0.4), s_item("exp.dat")]),
    "pspect": ("(f10.3,1p,9e14.3)", [r_item(700.0), r_item(1e-300), r_item(-1e300), r_item(0.0)]),
    "trace": ("(3i5,9f15.6)", [i_item(3), i_item(100), i_item(108), r_item(1.5)]),
    "log_line": ("(2a,5f10.3)", [s_item("variable "), s_item("Ds  "), r_item(-0.2), r_item(-0.5), r_item(0.2), r_item(0.5), r_item(1e9)]),
    "log_head": ("(a,f15.7,i6,2(3x,a,f11.4))", [s_item("# yfun = "), r_item(0.01), i_item(2), s_item("avg"), r_item(0.005), s_item("max"), r_item(0.007)]),
    "heading": ("(/2a8)", [s_item("yfun"), s_item("yavg")]),
    "symbols": ("(90a6)", [s_item(" Ds  "), s_item("_SOC ")]),
    "mod100": ("(90f6.2)", [r_item(23.46), r_item(-23.46)]),
    "mskip": ("(a,i2,9a)", [s_item("  mskip ="), i_item(1), s_item(" for "), s_item("XASL    ")]),
    "column_heading": ("(12x,a,30i6)", [s_item("hi lo km"), i_item(2), i_item(3)]),
    "banner": ("(a/)", [s_item("VOXA")]),
    "empty_then": ("(/a)", [s_item("text")]),
    "trailing": ("(a,1pe9.1))", [s_item("Error normalizing for XLD"), r_item(0.0), r_item(-1e-120)]),
    "archive": ("(a,2i2,9a)", [s_item("t_"), i_item(13), i_item(12), s_item("abc")]),
    "scan_line": ("(a,i3,a,f7.3,a,f9.3,a,f9.3,a)", [s_item("this variable will be scanned in"), i_item(5), s_item("  steps of"), r_item(0.1), s_item(" from"), r_item(-0.2), s_item("  to"), r_item(0.2), s_item("")]),
    "summary": ("(a,4f8.4,1x,19f8.4/(40x,19f8.4))", [s_item("opt_fun")] + [r_item(k * 0.01) for k in range(30)]),
    "converged": ("(a,t30,f8.4,f9.5,2f11.7)", [s_item("converged function value"), r_item(0.0001), r_item(3e-5), r_item(0.01), r_item(0.02)]),
    "step": ("(a,i2,i5,3i3,f8.4,f9.5,f10.6,f11.7,(30f6.2))", [s_item("VOXA"), i_item(-2), i_item(9999), i_item(1), i_item(2), i_item(1), r_item(0.2), r_item(0.1), r_item(1.0), r_item(0.5), r_item(-0.5)]),
    "header": ("(a,3i3,i7,1p,3e12.2)", [s_item("zizava start"), i_item(2), i_item(3), i_item(2), i_item(9999), r_item(5e-4), r_item(3e-5), r_item(3e-4)]),
    "template_summary": ("(1x,a25,a,i4,a,i4,a)", [s_item("tmpl_a.inp"), s_item(" uses"), i_item(2), s_item(" variables and"), i_item(1), s_item(" constants")]),
    "value": ("(a,f8.3)", [s_item("abc "), nice_item(17), nice_item(12)]),
    "big_value": ("(a,f8.1)", [s_item(""), r_item(9999.0)]),
    "ties": ("(f5.2,f6.2,f4.3,f5.3,e12.4)", [nice_item(4, 4), nice_item(5, 4), nice_item(2, 4), nice_item(2, 4), nice_item(20, 6)]),
    "nonfinite": ("(f3.1,f4.1,f8.1,f9.1,1pe12.4)", [r_item(float("inf")), r_item(float("-inf")), r_item(float("inf")), r_item(float("-inf")), r_item(float("nan"))]),
    "buffer": ("(9a)", [s_item("cp "), s_item("t_1111tm.inp"), s_item(" mspect")], 0x80),
    "buffer_overflow": ("(a,a)", [s_item("x" * 60), s_item("y" * 30)], 0x80),
    "free_format": ("(a)", [s_item("ck_ndim"), i_item(2), i_item(2), i_item(3)], 0x40),
    "nested": ("(2(a,2(i3,x)),/,3(f5.1))", [s_item("a"), i_item(1), i_item(2), s_item("b"), i_item(3), i_item(4), r_item(1.0), r_item(2.0)]),
    "scale_neg": ("(-1p,e12.4,f8.3)", [r_item(123.45), r_item(1.5)]),
    "mismatch": ("(i3)", [r_item(1.0)]),
    # fields wider than the 23 significant digits and the writer's own buffers
    "wide_fields": ("(e40.30,1p,e60.50,f450.420,200p,e30.20,-300p,e30.20,0p,f999.990)",
                    [r_item(123.45), r_item(-9.87654321e-300), r_item(1.5), r_item(2.0), r_item(1e300), r_item(0.1)]),
    "bad_literal": ("(a,q3)", [s_item("x")]),
    "no_data": ("(x,(t3))", [s_item("x"), s_item("y")]),
}
for name, case in fmt_cases.items():
    put("format", name, fmt_seed(*case))


# ---------------------------------------------------------------- parse0
def files(main, **extra):
    s = main
    for name, text in extra.items():
        s += "@@ " + name.replace("__", ".") + "\n" + text
    return s


def spectrum_file(n, e0=700.0, de=0.25, f=lambda k: 1.0 + 0.1 * k, cols=2):
    lines = []
    for k in range(n):
        e = e0 + k * de
        vals = [f(k) * (1 + c * 0.5) for c in range(cols - 1)]
        lines.append("%.3f " % e + " ".join("%.4f" % v for v in vals))
    return "\n".join(lines) + "\n"


example = """spectrum 2  0.35  1.0  XMCD  exp_mcd.dat
model  1.0  tmpl_a.inp
model  0.5  tmpl_b.inp
spectrum 2  0.35  0.0  XMLD  exp_mld.dat
model  1.0  tmpl_c.inp
free parameters and fixed values
variable 10Dq  1.80  1.00  0.50  2.50  3.00
variable Ds   -4    -0.20 -0.50  0.20  0.50
constant SOC  0.32  0.0  0.0  0.0  0.0
"""
tmpl_a = "peak $10Dq 1.0 $SOC\nwidth -$Ds   # comment $Ds\n"
tmpl_b = "peak 2.0 $Ds  \n"
tmpl_c = "edge $10Dq\n"
ex_files = dict(exp_mcd__dat=spectrum_file(12, cols=3), exp_mld__dat=spectrum_file(8),
                tmpl_a__inp=tmpl_a, tmpl_b__inp=tmpl_b, tmpl_c__inp=tmpl_c)
parse_cases = {
    "example": files(example, **ex_files),
    "empty": "",
    "constants_only": files("spectrum 2 0 0 XAS e.dat\nmodel 1.0 t.inp\nconstant SOC  0.32\nconstant A    1 2 3 4 5\n",
                            e__dat=spectrum_file(5), t__inp="x $SOC $A  \n"),
    "crlf": files(example.replace("\n", "\r\n"), **ex_files),
    "missing_data": files("spectrum 2 0.35 1.0 XAS nothere.dat\n"),
    "missing_template": files("spectrum 2 0 0 XAS e.dat\nmodel 1.0 nothere.inp\n", e__dat=spectrum_file(4)),
    "non_equidistant": files("spectrum 2 0 0 XAS e.dat\n", e__dat="0 1\n1 2\n2.0101 3\n"),
    "one_point": files("spectrum 2 0 0 XAS e.dat\n", e__dat="0 1\n"),
    "zero_rms": files("spectrum 2 0 0 XAS e.dat\n", e__dat="0 0\n1 0\n2 0\n"),
    "short_column": files("spectrum 3 0 0 XAS e.dat\n", e__dat="0 1 2\n1 2\n2 3 4\n"),
    "repeated": files("spectrum 2 0 0 XAS e.dat\nmodel 1 t\nvariable A 1 0 -1 2 3\nvariable A 1 0 -1 2 3\nconstant A 1\n",
                      e__dat=spectrum_file(3), t="$A   \n"),
    "bounds": files("spectrum 2 0 0 XAS e.dat\nmodel 1 t\nvariable A 5 0 1 2 1\n", e__dat=spectrum_file(3), t="$A   \n"),
    "scan": files("spectrum 2 0.5 0 XASL e.dat\nmodel 1 t\nvariable A -4 0 -1 1 2\nvariable B -4.0 0 -1 1 2\nvariable C 3\n",
                  e__dat=spectrum_file(6), t="$A   $B   \n"),
    "bad_entries": files("spectrums 2 0 0 XAS e.dat\nspectrum x\nmodel\nmodels 1 t\nvariable\nconstant\nconstant AB 0.325\n",
                         e__dat=spectrum_file(3)),
    "bad_model_line": files("spectrum 2 0 0 XAS e.dat\nmodel 1.0\n", e__dat=spectrum_file(3)),
    "short_variable": files("spectrum 2 0 0 XAS e.dat\nmodel 1 t\nvariable A 1 0\n", e__dat=spectrum_file(3), t="$A   \n"),
    "nan_huge": files("spectrum 2 NaN 1e308 XLD e.dat\nmodel Inf t\nvariable A NaN -Inf -1e308 1e308 Inf\n",
                      e__dat="1e-300 1\n2e-300 2\n3e-300 3\n", t="$A   \n"),
    "wide_margin": files("spectrum 2 1000 0 XAS e.dat\n", e__dat=spectrum_file(3, de=1.0)),
    "too_many": "spectrum 2 0 0 XAS e.dat\n" * 101,
    "long_line": files("spectrum 2 0 0 XAS " + "e" * 200 + "\n" + "#" * 10000 + "\n", e__dat=spectrum_file(3)),
    "binary": files("spectrum \x00\xff\x01 2 0 0\nmodel \x80\x81 t\n\x00\x00\x00", e__dat=spectrum_file(3)),
    "interleaved": files("constant C 1\nspectrum 2 0 0 XAS e.dat\n# note\nmodel 1 t\nvariable B 1 0 -1 2 3\nconstant D 2\nvariable A 1 0 -1 2 3\n",
                         e__dat=spectrum_file(3), t="$B   $C   $A   $X   \n"),
}
for name, text in parse_cases.items():
    put("parse0", name, text)


# ---------------------------------------------------------------- wrinput
POOL = ["Ds  ", "10Dq", "SOC ", "A   ", "a   ", "Ds", "#x  ", "$A  "]


def wr_seed(consts, vars_, template, emin=690.0, emax=720.0, ntot=121, flags=1):
    b = bytes([len(consts), len(vars_)])
    for sym, val in consts:
        b += bytes([POOL.index(sym)]) + bytes([1]) + struct.pack("<d", val)
    for sym, val in vars_:
        b += bytes([POOL.index(sym)]) + bytes([1]) + struct.pack("<d", val)
    b += bytes([1]) + struct.pack("<d", emin) + bytes([1]) + struct.pack("<d", emax)
    b += struct.pack("<I", ntot & 0xffffffff) + bytes([flags])
    return b + template.encode("latin-1")


wr_cases = {
    "plain": wr_seed([], [], "no symbols here\n  # just text\n"),
    "example": wr_seed([("SOC ", 0.32)], [("10Dq", 1.8), ("Ds  ", -0.2)], "peak $10Dq 1.0 $SOC\nwidth -$Ds  # c $Ds\n"),
    "sign": wr_seed([("A   ", 1.5)], [], "abc -$A   tail\n"),
    "adjacent": wr_seed([("A   ", 1.5), ("SOC ", -2.25)], [], "$A   $SOC \n"),
    "wide": wr_seed([("A   ", 12345.678)], [("Ds  ", -999.0)], "x $A   y $Ds   z\n"),
    "col77": wr_seed([("A   ", 1.0)], [], " " * 76 + "$A   \n"),
    "overflow": wr_seed([("A   ", 1.0)], [], "$A   " * 16 + "\n"),
    "undefined": wr_seed([("A   ", 1.0)], [], "$Q   \n"),
    "huge": wr_seed([("A   ", 1e300)], [("Ds  ", float("nan"))], "$A   $Ds  \n", emin=-1e300, emax=float("inf"), ntot=-1),
    "missing": wr_seed([], [], "", flags=3),
    "crlf_long": wr_seed([("A   ", 2.0)], [], "a $A  \r\n" + "b" * 10000 + "\r\nlast without end"),
    "short_symbol": wr_seed([("Ds", 0.5)], [], "$Ds  and $Ds,\n"),
}
for name, data in wr_cases.items():
    put("wrinput", name, data)


# ---------------------------------------------------------------- file_read_model
def frm_seed(mskip, inorm, n, text, de=0.25, flags=0):
    return bytes([mskip + 3, inorm, n & 0xff, n >> 8, 1]) + struct.pack("<d", de) + bytes([flags]) + text.encode("latin-1")


def result(n, cols=5, f=lambda k, c: 1.0 + 0.1 * k + c):
    return "".join("%.3f " % (700 + 0.25 * k) + " ".join("%.5e" % f(k, c) for c in range(cols)) + "\n" for k in range(n))


frm_cases = {
    "column0": frm_seed(0, 1, 10, result(10)),
    "column1": frm_seed(1, 0, 10, result(10)),
    "column3": frm_seed(3, 1, 10, result(10)),
    "xd12": frm_seed(-1, 1, 10, result(10)),
    "xld": frm_seed(-2, 1, 10, result(10)),
    "xld_negative": frm_seed(-2, 1, 4, result(4, f=lambda k, c: -1.0 - k)),
    "xd12_equal": frm_seed(-1, 1, 3, "700 1 1 0\n701 2 2 0\n702 3 3 0\n"),
    "edge_case": frm_seed(2, 1, 1, "700.0 1.5 9.9\n"),
    "short": frm_seed(0, 1, 10, result(9)),
    "long": frm_seed(0, 1, 5, result(10)),
    "zero": frm_seed(0, 1, 3, "1 0\n2 0\n3 0\n"),
    "missing": frm_seed(0, 1, 3, "", flags=1),
    "junk": frm_seed(0, 1, 3, "1 2\nabc def\n3 4\n"),
    "nan_inf": frm_seed(0, 1, 3, "1 NaN\n2 Inf\n3 -Inf\n"),
    "crlf_commas": frm_seed(1, 1, 3, "1,2,3\r\n2;3;4\r\n3, 4, 5\r\n"),
    "n_zero": frm_seed(0, 1, 0, "1 2\n"),
}
for name, data in frm_cases.items():
    put("file_read_model", name, data)
