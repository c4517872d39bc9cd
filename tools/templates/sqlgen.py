"""Builders for the stored statements, written in the stored (Jet-style) dialect.

Only a small, regular part of the dialect is used, so that every rule reads the
same way and the translator meets few constructs:

  UPDATE tX SET c = <expr> WHERE RtnsID = @RtnsID AND <row keys>
  UPDATE tX A, tY B, ... SET A.c = <expr>, ... WHERE A.RtnsID = @RtnsID AND <keys>
      AND B.RtnsID = A.RtnsID AND <keys of B> ...
  DELETE FROM t WHERE ...;  INSERT INTO t (...) SELECT ..., sum(...) FROM t WHERE ...
  iif(cond, a, b) (nested), + - * /, comparisons, AND, OR, round(x, 2) (cents).

Every row a rule reads or writes is named by its keys (a printed line by CRow, a
middle item by MItemCode, an item cell by ItemCode/CRow/CCol, a permit item by
PItemCode); the same table may appear several times under different aliases.
"""

# Tables by short name: (table, key columns, value column when a ref names no column)
TABLES = {
    'ZB': ('tSdsRtnsZB', ('CRow',), None),
    'FB1': ('tSdsRtnsFB1', ('CRow',), None),
    'FB2': ('tSdsRtnsFB2', ('CRow',), None),
    'FB3': ('tSdsRtnsFB3', ('CRow',), None),
    'FB4': ('tSdsRtnsFB4', ('CRow',), None),
    'FB5': ('tSdsRtnsFB5', ('CRow',), None),
    'FB7': ('tSdsRtnsFB7', ('CRow',), None),
    'FB8': ('tSdsRtnsFB8', ('CRow',), None),
    'FB9': ('tSdsRtnsFB9', ('CRow',), None),
    'FB10': ('tSdsRtnsFB10', ('CRow',), None),
    'YJ': ('tSdsRtnsYJ', ('CRow',), None),
    'M': ('tSdsRtnsMItem', ('MItemCode',), 'MAmount'),
    'CELL': ('tSdsReturnsItemEditValue', ('ItemCode', 'CRow', 'CCol'), 'CValue'),
    'PERMIT': ('tSdsReturnsPermitItem', ('PItemCode',), 'PermitAmount'),
    'SN': ('tSdsSmallNewPrefer', (), None),
    'RTN': ('tSdsReturns', (), None),
}

TEXT_KEYS = {'MItemCode', 'ItemCode', 'PItemCode'}

ADD, MUL, ATOM = 1, 2, 3


def _lit(v):
    if isinstance(v, str):
        return "'" + v + "'"
    return str(v)


class Row:
    """One row of a table: the short table name and its key values."""

    def __init__(self, tab, *keys):
        self.tab = tab
        self.keys = tuple(keys)
        table, names, _ = TABLES[tab]
        if len(names) != len(self.keys):
            raise ValueError('%s needs keys %s' % (tab, names))

    def ident(self):
        return (self.tab,) + self.keys

    def table(self):
        return TABLES[self.tab][0]

    def conditions(self, alias):
        _, names, _ = TABLES[self.tab]
        pre = alias + '.' if alias else ''
        return ['%s%s = %s' % (pre, n, _lit(v)) for n, v in zip(names, self.keys)]

    def __call__(self, col=None):
        if col is None:
            col = TABLES[self.tab][2]
        return E.ref(self, col)


class E:
    """An expression: text pieces and column references, with a precedence."""

    def __init__(self, parts, prec=ATOM):
        self.parts = parts
        self.prec = prec

    @staticmethod
    def ref(row, col):
        return E([(row, col)], ATOM)

    @staticmethod
    def of(v):
        if isinstance(v, E):
            return v
        if isinstance(v, (int, float)):
            if isinstance(v, float) and v == int(v):
                v = int(v)
            return E([str(v)] if v >= 0 else ['(' + str(v) + ')'], ATOM)
        raise TypeError(v)

    def _wrap(self, prec):
        if self.prec < prec:
            return ['('] + self.parts + [')']
        return self.parts

    def _bin(self, op, other, prec, right_strict):
        o = E.of(other)
        left = self._wrap(prec)
        right = o._wrap(prec + 1 if right_strict else prec)
        return E(left + [' ' + op + ' '] + right, prec)

    def __add__(self, o): return self._bin('+', o, ADD, False)
    def __radd__(self, o): return E.of(o)._bin('+', self, ADD, False)
    def __sub__(self, o): return self._bin('-', o, ADD, True)
    def __rsub__(self, o): return E.of(o)._bin('-', self, ADD, True)
    def __mul__(self, o): return self._bin('*', o, MUL, False)
    def __rmul__(self, o): return E.of(o)._bin('*', self, MUL, False)
    def __truediv__(self, o): return self._bin('/', o, MUL, True)
    def __neg__(self): return E(['(0 - '] + self._wrap(ADD + 1) + [')'], ATOM)

    def rows(self):
        out = []
        for p in self.parts:
            if isinstance(p, tuple):
                out.append(p[0])
        return out

    def render(self, aliases):
        s = []
        for p in self.parts:
            if isinstance(p, tuple):
                row, col = p
                a = aliases.get(row.ident())
                s.append((a + '.' if a else '') + col)
            else:
                s.append(p)
        return ''.join(s)


class C:
    """A condition (for iif): comparisons joined by AND/OR."""

    def __init__(self, parts):
        self.parts = parts

    def __and__(self, o): return C(['('] + self.parts + [') AND ('] + o.parts + [')'])
    def __or__(self, o): return C(['('] + self.parts + [') OR ('] + o.parts + [')'])

    def rows(self):
        return E(self.parts).rows()

    def render(self, aliases):
        return E(self.parts).render(aliases)


def cmp(a, op, b):
    a, b = E.of(a), E.of(b)
    return C(a.parts + [' ' + op + ' '] + b.parts)


def iif(cond, a, b):
    a, b = E.of(a), E.of(b)
    return E(['iif('] + cond.parts + [', '] + a.parts + [', '] + b.parts + [')'], ATOM)


def total(terms):
    terms = list(terms)
    e = E.of(terms[0])
    for t in terms[1:]:
        e = e + t
    return e


def pos(x):
    """x when positive, else 0."""
    x = E.of(x)
    return iif(cmp(x, '>', 0), x, 0)


def neg(x):
    """-x when x is negative, else 0."""
    x = E.of(x)
    return iif(cmp(x, '<', 0), -x, 0)


def smaller(a, b):
    a, b = E.of(a), E.of(b)
    return iif(cmp(a, '<', b), a, b)


def larger(a, b):
    a, b = E.of(a), E.of(b)
    return iif(cmp(a, '>', b), a, b)


def cents(x):
    """Rounded to cents, halves away from zero (the dialect's round)."""
    x = E.of(x)
    return E(['round('] + x.parts + [', 2)'], ATOM)


def update(target, sets, where_extra=None):
    """UPDATE of the target row with assignments {column: expr}.

    The target is a Row; every other row named in the expressions becomes an
    alias of the multi-table form. A statement that reads only the target row
    is written as a plain single-table UPDATE.
    """
    sets = [(c, E.of(v)) for c, v in sets]
    others = []
    seen = {target.ident()}
    for _, e in sets:
        for r in e.rows():
            if r.ident() not in seen:
                seen.add(r.ident())
                others.append(r)
    if where_extra is not None:
        for r in where_extra.rows():
            if r.ident() not in seen:
                seen.add(r.ident())
                others.append(r)
    if not others:
        aliases = {target.ident(): ''}
        body = ', '.join('%s = %s' % (c, e.render(aliases)) for c, e in sets)
        conds = ['RtnsID = @RtnsID'] + target.conditions('')
        if where_extra is not None:
            conds.append(where_extra.render(aliases))
        return 'UPDATE %s SET %s WHERE %s' % (target.table(), body, ' AND '.join(conds))
    aliases = {target.ident(): 'A'}
    names = 'BCDEFGHIJKLMNOPQRSTUVWXYZ'
    tables = ['%s A' % target.table()]
    conds = ['A.RtnsID = @RtnsID'] + target.conditions('A')
    for i, r in enumerate(others):
        a = names[i] if i < len(names) else 'X%d' % i
        aliases[r.ident()] = a
        tables.append('%s %s' % (r.table(), a))
        conds.append('%s.RtnsID = A.RtnsID' % a)
        conds += r.conditions(a)
    body = ', '.join('A.%s = %s' % (c, e.render(aliases)) for c, e in sets)
    if where_extra is not None:
        conds.append(where_extra.render(aliases))
    return 'UPDATE %s SET %s WHERE %s' % (', '.join(tables), body, ' AND '.join(conds))


def this(tab, col):
    """A column of the row being updated by update_rows."""
    return E.ref(_This(tab), col)


class _This(Row):
    def __init__(self, tab):
        self.tab = tab
        self.keys = ('*',)


def update_rows(tab, crows, sets):
    """Single-table UPDATE of several lines (a list of CRow, or a (first, last)
    range) with expressions over the same row's columns (built with this())."""
    table = TABLES[tab][0]
    conds = ['RtnsID = @RtnsID']
    if isinstance(crows, tuple):
        conds += ['CRow >= %d' % crows[0], 'CRow <= %d' % crows[1]]
    elif len(crows) == 1:
        conds.append('CRow = %d' % crows[0])
    else:
        conds.append('CRow IN (%s)' % ', '.join(str(c) for c in crows))
    aliases = {_This(tab).ident(): ''}
    body = ', '.join('%s = %s' % (c, E.of(v).render(aliases)) for c, v in sets)
    return 'UPDATE %s SET %s WHERE %s' % (table, body, ' AND '.join(conds))


def aggregate_mitem(code, expr_sql, source_table):
    """A middle item recomputed as an aggregate over a list table: the old row is
    removed and a new one inserted from a SELECT (sum over no rows gives 0)."""
    return [
        "DELETE FROM tSdsRtnsMItem WHERE RtnsID = @RtnsID AND MItemCode = '%s'" % code,
        "INSERT INTO tSdsRtnsMItem (RtnsID, MItemCode, MAmount) SELECT @RtnsID, '%s', "
        "iif(sum(%s) Is Null, 0, sum(%s)) FROM %s WHERE RtnsID = @RtnsID" % (code, expr_sql, expr_sql, source_table),
    ]
