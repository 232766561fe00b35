#!/usr/bin/env python3
"""Writes the expected-output tables of the record writer with the Fortran
compiler's own formatted output under ROUND='COMPATIBLE'.

    python3 tests/base/gen/make_tables.py      (needs gfortran)

Produces, next to this folder:
  data/numbers.txt   one number under one edit descriptor per line
  data/literals.txt  statements: a format literal, its items, its records

The tables are committed; the tests read them and need no compiler. Run the
script again only to add cases (the output is reproducible).
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..', 'data')


def bits(x):
    return struct.unpack('<q', struct.pack('<d', x))[0]


def from_bits(b):
    return struct.unpack('<d', struct.pack('<q', b))[0]


def hexbits(x):
    return '%016x' % (bits(x) & 0xFFFFFFFFFFFFFFFF)


def f32(x):
    """A single-precision literal widened to 64 bits."""
    return struct.unpack('<f', struct.pack('<f', x))[0]


MIN_SUB = from_bits(1)                    # 4.94e-324
MAX_SUB = from_bits(0x000FFFFFFFFFFFFF)   # 2.2250738585072009e-308
MIN_NORMAL = from_bits(0x0010000000000000)
MAX_DBL = from_bits(0x7FEFFFFFFFFFFFFF)
INF = math.inf
NAN = math.nan


# ---------------------------------------------------------------------------
# Values for the single-descriptor table.

def real_values():
    v = [0.0, -0.0, 1.0, -1.0, 0.1, -0.1, 0.2, 0.3, 1 / 3, 2 / 3, -2 / 3,
         math.pi, -math.e, 8.0, 10.0, 100.0, 1000.0, 7.125, 1234.5, -1234.5678]
    # Exact ties at every decimal, both signs, small and larger integer parts.
    for t in [0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125,
              0.00390625, 0.001953125, 0.0009765625]:
        v += [t, -t, 1 + t, -(3 + t), 12 + t, 100 + t, 99 + t]
    v += [2.5, -2.5, 3.5, 0.375, 0.875, 1.125, 4.25, 9.5, 99.5, 999.5,
          9999.5, 99999.5, 999999.5, -99.5]
    # Decimal ties that are not exact in binary (correct rounding decides).
    v += [2.5e-3, 2.5e-4, 2.5e-5, 2.5e-6, 2.5e-7, 2.5e-8, 5e-3, 5e-4, 5e-5,
          5e-6, 5e-7, 5e-8, 1.005, 2.675, 1.0005, 0.15, 0.35, 0.45, 1.45,
          -1.45, 0.0045, 0.00045, 1.00005, 2.000005, 0.0000005, 1.2345,
          1.23455, -1.234565, 9.9995, 0.99995]
    # Negatives that round to zero, and their positive twins.
    v += [-0.004, 0.004, -0.0004, -4e-5, -4e-6, -4e-7, -4e-8, -4.9e-8, 4e-8,
          -1e-300, 1e-300, -MIN_SUB, MIN_SUB, MAX_SUB, -MAX_SUB, MIN_NORMAL,
          -1e-310, 1e-320]
    # Near the overflow of each width.
    v += [9.995, 9.994, -9.995, -9.994, 99.995, 99.994, -99.995, -99.994,
          999.995, 999.994, 999.999, -999.995, 9999.995, 9999.994, -9999.5,
          99999.994, 999999.99, 9999999.9, 99999999.9, 999999999.5,
          12345.678, 123456.789, 1234567.891, -12345.678, 9999999.999,
          1e6, -1e5, 1e7, 1e8, 1e9, 1e10, 1e15, -1e15, 1e20, 1e22, 1e23,
          6.02214076e23, 1.602176634e-19]
    # Huge and tiny magnitudes; exponent changes under e.
    v += [1e300, -1e300, MAX_DBL, -MAX_DBL, 1e99, 1e100, -1e100, 9.95e99,
          9.96e99, 9.9995e99, 9.99995e99, 1e-99, 1e-100, 9.96e-100,
          9.9999999e-100, 9.95e-100, 1e-9, 1e-10, 123.45, 99.95, 9.95,
          1e-5, 1.5e-5, 0.00015]
    # Single-precision literals widened (tolerances of the minimiser).
    v += [f32(1e-4), f32(1e-6), f32(0.1), f32(2.5e-3)]
    rng = random.Random(20240521)
    for _ in range(60):
        m = rng.uniform(-12, 12)
        s = rng.choice([1, -1])
        v.append(s * 10 ** m)
    for _ in range(20):
        v.append(round(rng.uniform(-1000, 1000), rng.randint(0, 6)))
    v += [INF, -INF, NAN]
    out, seen = [], set()
    for x in v:
        key = bits(x)
        if key not in seen:
            seen.add(key)
            out.append(x)
    return out


INT_VALUES = [0, 1, -1, 5, -5, 9, 10, -9, -10, 42, 99, 100, -99, -100, 999,
              1000, -999, 9999, 10000, -9999, 99999, 100000, -99999, 999999,
              1000000, -999999, 9999999, 10000000, -9999999, 99999999,
              -99999999, 123456789, 2147483647, -2147483648]

F_DESCS = ['f6.2', 'f7.3', 'f8.1', 'f8.3', 'f8.4', 'f9.3', 'f9.5', 'f10.3',
           'f10.6', 'f11.4', 'f11.6', 'f11.7', 'f12.4', 'f15.6', 'f15.7',
           # narrow fields: leading zero dropped, asterisks, Inf/NaN shortened
           'f3.2', 'f4.2', 'f4.3', 'f5.2', 'f5.3', 'f3.1', 'f4.1']
E_DESCS = ['1pe9.1', '1pe12.2', '1pe12.4', '1pe14.3', '1pe7.1', '1pe8.1']
# f after 1p (a reverted statement keeps the scale factor)
PF_DESCS = ['1pf10.3', '1pf6.2']
I_DESCS = ['i%d' % w for w in range(1, 9)]


# ---------------------------------------------------------------------------
# Statements under the literals that the program uses, with realistic items
# and edge values. Items: str = character item (its length is its declared
# length), int = 32-bit integer, float = 64-bit real.

def pad(s, n):
    return (s + ' ' * n)[:n]


TMPL = pad('model_one.inp', 80)
LINE80 = pad('variable abcd   1.5  0.0  0.5  3.0  4.0', 80)
FNAME = pad('expdata/spec_01.dat', 80)
CMD120 = pad('cp t_1112model_one.inp mspect', 120)
HDR = 'hi lo km  dp max  dy rel    y ihi      y ilo    k=1'


def coords(n, seed):
    rng = random.Random(seed)
    vals = [0.125, -0.125, 99.995, -99.995, 123.456, -0.004, 0.0, -0.0]
    while len(vals) < n:
        vals.append(round(rng.uniform(-100, 100), rng.randint(1, 5)))
    return [float(x) for x in vals[:n]]


def literal_cases():
    c = []

    def add(lit, *items):
        c.append((lit, list(items)))

    add('(a/)', 'VOXA_kelvor gn_straight version 231010_XQ ZJ')
    add('(a/)', 'utility to fit kelvor parameters to exp spectra')
    add('(a/)')
    add('(a)', 'Special case: all input is constant')
    add('(a)')
    add('(a)', LINE80)
    add('(a)', 'first', 'second', 'third')
    add('(/a)', CMD120)
    add('(/a)', 'x')
    add('(/2a8)', 'yfun', 'yavg')
    add('(/2a8)', 'abcdefghij', 'x')
    add('(12x,a,30i6)', HDR, *range(2, 26))
    add('(12x,a,30i6)', HDR)
    add('(12x,a,30i6)', HDR, 2, 999999, 1000000, -99999, -100000)
    add('(1x,a25,a,i4,a)', TMPL, ' uses', 3, ' variables')
    add('(1x,a25,a,i4,a)', 'abc', ' uses', 10000, ' variables')
    add('(1x,a25,a,i4,a)', pad('a_rather_long_template_file_name.inp', 80), ' uses', -999, ' variables')
    add('(1x,a25,a,i4,a,i4,a)', TMPL, ' uses', 3, ' variables and', 12, ' constants')
    add('(2a)', 'Error reading ', LINE80)
    add('(2a)', 'variable ', 'abcd')
    add('(2a)', ' ', 'ab c')
    add('(2a,5f10.3)', 'variable ', 'abcd', 1.5, 0.0, -0.0005, 3.0, 1234567.0)
    add('(2a,5f10.3)', 'constant ', 'efgh', 0.0005, -0.0004, 999999.9995, -99999.9995, 12345.6785)
    add('(2a,5f10.3,i4)', 'variable ', 'abcd', 1.5, 0.0, 0.5, 3.0, 4.0, 1)
    add('(2a,5f10.3,i4)', 'variable ', 'wxyz', -1e300, 1e-300, INF, -INF, NAN, 12345)
    add('(2f8.4)', 1.23456789, 0.61728394)
    add('(2f8.4)', 999.99995, -99.99995)
    add('(3a)', 'Error variable ', 'abcd', ' was specified more than once')
    add('(3a)', 'Error constant ', 'ef  ', ' was specified as variable too')
    add('(3f9.3,i5,2x,a)', 100.0, 299.5, 0.5, 400, FNAME)
    add('(3f9.3,i5,2x,a)', -7.0625, 12345.6785, 0.0025, 100000, 'x.dat')
    add('(3i5,9f15.6)', 1, 400, 12, 0.1234565, -1e9, 12345678.9, 1e-7, -5e-7, 0.0)
    add('(3i5,9f15.6)', -1, 99999, 100000, *[1.0 / k for k in range(1, 10)])
    add('(3i5,9f15.6)', 2, 3, 4)
    add('(8x,9a)', 'rms-fit rms-exp  rms-th  th-fac', '   bg(0)   bg(e) instr-br gap-bgr  scale_m')
    add('(90a6)', ' abcd', ' efgh', ' ijkl')
    add('(90a6)', *[' v%03d' % k for k in range(1, 96)])
    add('(90a6)', 'abcdefgh', 'x')
    add('(90f6.2)', 23.456, -23.456, 0.005, -0.005, 99.995)
    add('(90f6.2)', *coords(100, 1))
    add('(90f6.2)', *coords(185, 2))
    add('(9a)', 'Error missing model file ', TMPL)
    add('(9a)', 'cp ', 't_1112model_one.inp', ' mspect')
    add('(9a)', 'Error RMS=0 for this exp spectrum')
    add('(9a)', *['a%d' % k for k in range(1, 12)])
    add('(a,1p,e12.4,a,e12.4,2x,a)', '  RMS', 0.012345678, '  multiplier', 81.00005, FNAME)
    add('(a,1p,e12.4,a,e12.4,2x,a)', '  RMS', 1e-300, '  multiplier', 1e300, 'f')
    add('(a,1p,e12.4,a,e12.4,2x,a)', '  RMS', 0.0, '  multiplier', -0.0, 'g')
    add('(a,1p,e12.4,a,e12.4,2x,a)', '  RMS', MIN_SUB, '  multiplier', INF, 'h')
    add('(a,1pe9.1)', 'tol', 1e-4)
    add('(a,1pe9.1)', 'x', -9.96e-100)
    add('(a,1pe9.1))', 'tol', 0.25)
    add('(A,1PE9.1)', 'TOL', 123.45)
    add('(a,2f12.4,a)', 'Error, non-equidistant mesh', 0.49995, 0.51005,
        '   use plt_kelvor to inspect and fix by quendo')
    add('(a,2i2,9a)', 't_', 11, 12, TMPL)
    add('(a,2i2,9a)', 'cp log_kelvor u_', 110, 11, TMPL)
    add('(a,2i2,9a)', 'x', 5, -5, 'y', 'z')
    add('(a,3i3,i7,1p,3e12.2)', 'zizava start', 3, 4, 3, 1000, f32(1e-4), f32(1e-6), f32(0.1))
    add('(a,3i3,i7,1p,3e12.2)', 'zizava start', 100, -10, 999, 10000000, 0.005, 0.0, -1e-100)
    add('(a,4f8.4,1x,19f8.4)', 'opt_fun', 0.0123456, 1.0, 0.99995, 1.00005, 0.1, -0.2, 0.3, 1e-5, 1.5)
    add('(a,4f8.4,1x,19f8.4)', 'opt_fun', *coords(23, 3))
    add('(a,5i5)', 'ck_ndimv', 3, 2, 5)
    add('(a,5i5)', 'ck_ndimv', 99999, -9999, 100000, -10000, 0)
    for tag, lit in (('SCAN_', '(a,f10.6,(t16,30f6.2))'),
                     ('SCAn', '(a,f11.6,(t16,30f6.2))')):
        add(lit, tag, 0.1234565)
        add(lit, tag, 1.5, *coords(2, 4))
        add(lit, tag, -0.0000004, *coords(30, 5))
        add(lit, tag, 1234.5678905, *coords(40, 6))
        add(lit, tag, 99999.9999995, *coords(65, 7))
    add('(a,f10.6,(t16,30f6.2))', 'scaN_', 1e300, 0.0)
    add('(a,f11.6,(t16,30f6.2))', 'scan', -1e-300, -0.0)
    add('(a,f15.7,i6,2(3x,a,f11.4))', '# yfun = ', 0.12345675, 3, 'avg', 0.04115225, 'max', 0.0600005)
    add('(a,f15.7,i6,2(3x,a,f11.4))', '# yfun = ', 12345678.9, 1000000, 'avg', -0.00005, 'max', 1e7)
    for lit in ('(a,f8.3)', '(a,f8.1)'):
        for v in (1.5, -0.0005, 0.0005, 9998.9995, -998.9995, 9999.0, -999.0,
                  99999.95, -9999.95, 1e10, 0.05, -0.05):
            add(lit, 'XPOS ', v)
    add('(a,f8.3)', '', 2.5)
    add('(a,f9.3/a,f9.3,/a,i7)', 'spect_emin', 95.0, 'spect_emax', 305.0, 'spect_numpts', 421)
    add('(a,f9.3/a,f9.3,/a,i7)', 'spect_emin', -0.0005, 'spect_emax', 99999.9995, 'spect_numpts', 10000000)
    add('(a,i1,9a)', '% new spectrum ', 2, ' ', 'XASL', ' ', pad('exp.dat', 30))
    add('(a,i1,9a)', '245 300 m gs 0 0 1 sc (', 10, ' ', 'XAS ', ' ', pad('exp.dat', 30), ') show gr')
    add('(a,i1,9a)', '% new spectrum ', -1, ' ', 'XASL')
    add('(a,i2,9a)', '  mskip =', 1, ' for ', 'XASL    ')
    add('(a,i2,9a)', '  mskip =', 5)
    add('(a,i2,9a)', '  mskip =', 100, ' for ', 'X')
    add('(a,i2,i5,3i3,f8.4,f9.5,f10.6,f11.7,(30f6.2))',
        'VOXA', 12, 3, 1, 2, 3, 0.12345, 0.000015, 0.1234565, 0.12345675, *coords(3, 8))
    add('(a,i2,i5,3i3,f8.4,f9.5,f10.6,f11.7,(30f6.2))',
        'voxa', 99, 99999, 10, 11, 12, 1.0, 1.0, 1.0, 1.0, *coords(31, 9))
    add('(a,i2,i5,3i3,f8.4,f9.5,f10.6,f11.7,(30f6.2))',
        'VOXA', 100, 100000, -1, -10, -100, -0.00005, -0.000005, -0.0000005, -0.00000005, *coords(61, 10))
    add('(a,i3)', 'p', 101)
    add('(a,i3)', 'p', 1000)
    add('(a,i3,4f15.7)', 'afun=', 1, 0.123456789, 0.0)
    add('(a,i3,4f15.7)', 'afun=', 2, 12345678.12345675, 1e8, 1.0, 2.0)
    add('(a,i3,9f10.3)', 'Penalty<', 3, 1.0, -0.0015, 0.0, 0.001)
    add('(a,i3,9f10.3)', 'Penalty>', 1000, 1e6, -1e5, 99999.9995, -9999.9995, *coords(5, 11))
    add('(a,i3,a)', 'Error: reading', 3, ' data columns')
    add('(a,i3,a)', 'plt_kelvor p', 101, ' < /dev/null > /dev/null')
    add('(a,i3,a,f7.3,a,f9.3,a,f9.3,a)', 'this variable will be scanned in', 11,
        '  steps of', 0.25, ' from', -1.0, '  to', 1.5)
    add('(a,i3,a,f7.3,a,f9.3,a,f9.3,a)', 'this variable will be scanned in', 1000,
        '  steps of', 1000.0005, ' from', -99999.9995, '  to', 999999.9995)
    add('(a,i4)', '%%BoundingBox:  35 42 515 ', 235)
    add('(a,i4)', '%%BoundingBox:  35 42 515 ', 10000)
    add('(a,i4,1x,9a)', 'ck_V', 3, 'abcd', ' ', LINE80)
    for lit, extra in (('(a,t30,f8.4,f9.5,f11.7)', []), ('(a,t30,f8.4,f9.5,2f11.7)', [0.5])):
        add(lit, 'converged Rel function value', 0.00012345, 0.000005, 0.12345675, *extra)
        add(lit, 'converged Parameters', 1.0, -1e-6, -0.0, *extra)
        add(lit, 'a text longer than twenty-nine columns', 1.0, 2.0, 3.0, *extra)
    add('(f10.3,1p,9e14.3)', 100.0, 0.12345, -0.0012345, 1.0)
    add('(f10.3,1p,9e14.3)', 299.9995, 1.2345e-200, -9.9995e99, 0.0)
    add('(f10.3,1p,9e14.3)', *[1.0 + k / 8 for k in range(12)])
    add('(f10.6,(t11,30f6.2))', 0.1234565)
    add('(f10.6,(t11,30f6.2))', 1.0, *coords(2, 12))
    add('(f10.6,(t11,30f6.2))', -0.0000005, *coords(31, 13))
    add('(f10.6,(t11,30f6.2))', 10000.0, *coords(45, 14))
    add('(f9.3,1p,e12.4)', 100.0, 0.5)
    add('(f9.3,1p,e12.4)', 100.0005, -123.45, 300.0, 1e-300)
    # Nested and repeated groups, reversion into a repeated group.
    add('(a,2(i3,1x,f6.2))', 'g', 1, 0.125, 2, -0.125, 3, 0.5, 4, 1.5, 5, 2.5)
    add('(i2,2(i3,2(i2)),i4)', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13)
    add('(a,3x,2(a,t3,a))', 'abcdef', 'gh', 'i', 'jk', 'l')
    add('(2(1x,i2),/,2a)', 1, 2, 'x', 'y', 3)
    add('*', 'ck_ndim', 2, 2, 3)
    add('*', 'ck_ndim', -2147483648, 2147483647, 0)
    add('*', 'ab', 'cd', 5, 'ef')
    add('*', 7)
    return c


# ---------------------------------------------------------------------------

def fortran_string(s):
    return "'" + s.replace("'", "''") + "'"


def fortran_real(x):
    b = bits(x)
    if b >= 0:
        return 'transfer(%d_int64, 0d0)' % b
    return 'transfer(-%d_int64 - 1_int64, 0d0)' % (-b - 1)


def fortran_int(n):
    if n == -2147483648:
        return '(-2147483647_int32 - 1_int32)'
    return '%d_int32' % n


def fortran_item(x):
    if isinstance(x, str):
        return fortran_string(x)
    if isinstance(x, int):
        return fortran_int(x)
    return fortran_real(x)


def run(cmd, cwd):
    subprocess.run(cmd, cwd=cwd, check=True)


def make_numbers(tmp):
    exe = os.path.join(tmp, 'numbers')
    run(['gfortran', '-O0', '-o', exe, os.path.join(HERE, 'numbers.f90')], tmp)
    rows = []
    for d in F_DESCS + E_DESCS + PF_DESCS:
        for x in real_values():
            rows.append(('r', d, x))
    for d in I_DESCS:
        for n in INT_VALUES:
            rows.append(('i', d, n))
    text = ''.join('r %s %d\n' % (d, bits(x)) if k == 'r' else 'i %s %d\n' % (d, x)
                   for k, d, x in rows)
    subprocess.run([exe], cwd=tmp, input=text.encode(), check=True)
    with open(os.path.join(tmp, 'numbers.out')) as f:
        fields = f.read().split('\n')[:-1]
    assert len(fields) == len(rows)
    out = ['# One number under one edit descriptor, as written by the Fortran',
           '# compiler with ROUND=\'COMPATIBLE\' (gen/make_tables.py).',
           '# <descriptor> <value> |<field>|   reals: <IEEE bits, hex> <value, 17 digits>']
    for (k, d, x), fld in zip(rows, fields):
        if k == 'r':
            out.append('%s %s %.17g %s' % (d, hexbits(x), x, fld))
        else:
            out.append('%s %d %s' % (d, x, fld))
    with open(os.path.join(DATA, 'numbers.txt'), 'w') as f:
        f.write('\n'.join(out) + '\n')
    return len(rows)


def make_literals(tmp):
    cases = literal_cases()
    src = ['program literals',
           '  use, intrinsic :: iso_fortran_env, only: int32, int64',
           '  implicit none',
           '  integer :: u',
           "  open(newunit=u, file='literals.out', status='replace', round='compatible')"]
    for n, (lit, items) in enumerate(cases):
        src.append("  write(u, '(a,i0)') '@@', %d" % n)
        args = ', '.join(fortran_item(x) for x in items)
        fmt = '*' if lit == '*' else '"%s"' % lit
        src.append('  write(u, %s) %s' % (fmt, args) if args else '  write(u, %s)' % fmt)
    src.append("  write(u, '(a,i0)') '@@', %d" % len(cases))
    src += ['  close(u)', 'end program literals', '']
    with open(os.path.join(tmp, 'literals.f90'), 'w') as f:
        f.write('\n'.join(src))
    run(['gfortran', '-O0', '-ffree-line-length-none', '-o', 'literals', 'literals.f90'], tmp)
    run([os.path.join(tmp, 'literals')], tmp)
    with open(os.path.join(tmp, 'literals.out')) as f:
        lines = f.read().split('\n')[:-1]
    records, cur = [], None
    for ln in lines:
        if ln.startswith('@@'):
            if cur is not None:
                records.append(cur)
            cur = []
        else:
            cur.append(ln)
    assert len(records) == len(cases), (len(records), len(cases))
    out = ['# Statements under format literals, as written by the Fortran compiler',
           '# with ROUND=\'COMPATIBLE\' (gen/make_tables.py). One statement:',
           '#   case <literal>          (* = free format)',
           '#   a |<character item>|    i <integer>    r <IEEE bits, hex> <value>',
           '#   = |<record>|            (one per record written)',
           '#   end']
    for (lit, items), recs in zip(cases, records):
        out.append('case ' + lit)
        for x in items:
            if isinstance(x, str):
                out.append('a |%s|' % x)
            elif isinstance(x, int):
                out.append('i %d' % x)
            else:
                out.append('r %s %.17g' % (hexbits(x), x))
        for r in recs:
            out.append('= |%s|' % r)
        out.append('end')
    with open(os.path.join(DATA, 'literals.txt'), 'w') as f:
        f.write('\n'.join(out) + '\n')
    return len(cases)


def main():
    os.makedirs(DATA, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        n = make_numbers(tmp)
        m = make_literals(tmp)
    print('numbers.txt: %d fields; literals.txt: %d statements' % (n, m))
    return 0


if __name__ == '__main__':
    sys.exit(main())
