"""Items and their input sheets (tSdsItem, tSdsItemGrid, tSdsItemEditValue) and
the cell rules (tSdsItemExecSQL)."""

# Colours as 0x00BBGGRR.
def bgr(r, g, b):
    return (b << 16) | (g << 8) | r


HEAD_FILL = bgr(220, 230, 241)
CALC_FILL = bgr(242, 242, 242)
NA_FILL = bgr(217, 217, 217)
TOTAL_FILL = bgr(253, 245, 230)
BORDER = bgr(166, 166, 166)

CHAR = 256            # 1/256 of a character width
HEAD_HEIGHT = 600     # twips
ROW_HEIGHT = 375


class Item:
    FIELDS = ['ItemCode', 'ItemOrder', 'RtnsTypeID', 'ItemName', 'ItemTipText', 'ItemLevel', 'ItemType',
              'PreItemCode', 'IsLastLevel', 'AccCode', 'IsAccEqual', 'YesAndKey', 'YesOrKey', 'NotAndKey',
              'NotOrKey', 'LikeOrder', 'IsSum', 'IsDefShow']

    def __init__(self, code, name, rtype, level, itype, parent, tip='', last=False, acc='', acc_equal=False,
                 yes_and='', yes_or='', not_and='', not_or='', like=0, is_sum=False, show=True):
        self.code, self.name, self.rtype, self.level, self.itype = code, name, rtype, level, itype
        self.parent, self.tip, self.last, self.acc, self.acc_equal = parent, tip, last, acc, acc_equal
        self.yes_and, self.yes_or, self.not_and, self.not_or = yes_and, yes_or, not_and, not_or
        self.like, self.is_sum, self.show = like, is_sum, show
        self.order = 0

    def row(self):
        f = lambda b: -1 if b else 0
        return [self.code, self.order, self.rtype, self.name, self.tip, self.level, self.itype, self.parent,
                f(self.last), self.acc, f(self.acc_equal), self.yes_and, self.yes_or, self.not_and, self.not_or,
                self.like, f(self.is_sum), f(self.show)]


class V:
    """A value cell."""

    def __init__(self, ro=False, formula='', dc='', fill_from_ledger=False, rules=(), keep=None, fill=None,
                 bold=False, default=0):
        self.ro, self.formula, self.dc = ro, formula, dc
        self.from_ledger = fill_from_ledger
        self.rules = list(rules)          # statements run when the cell is saved
        self.checks = []                  # (rule with {cell} for the cell's reference, message) tested at entry
        self.fill = fill
        self.bold = bold
        self.default = default


class T:
    """A text cell."""

    def __init__(self, text='', fill=0, bold=False, align='L'):
        self.text, self.fill, self.bold, self.align = text, fill, bold, align


NA = T('——', NA_FILL, align='C')


class Grid:
    """The input sheet of one grid item: row 1 holds the headings, column 1 the
    row captions."""

    def __init__(self, item, heads, widths, merges=(), hide=(), head_height=HEAD_HEIGHT, row_height=ROW_HEIGHT,
                 head_rows=1):
        self.item = item
        self.heads = heads
        self.widths = widths
        self.merges = list(merges)
        self.hide = list(hide)
        self.head_height = head_height
        self.row_height = row_height
        self.cells = {}       # (row, col) -> (rowitem, cell)
        self.nrows = head_rows
        self.ncols = len(widths)
        for c, h in enumerate(heads, start=1):
            if h is not None:
                self.cells[(1, c)] = (item.code, T(h, HEAD_FILL, True, 'C'))

    def add(self, rowitem, label, cells, bold=False, label_fill=0):
        r = self.nrows + 1
        self.nrows = r
        self.put(r, 1, rowitem, T(label, label_fill, bold, 'L'))
        for c, cell in enumerate(cells, start=2):
            if cell is not None:
                if isinstance(cell, V) and bold:
                    cell.bold = True
                self.put(r, c, rowitem, cell)
        return r

    def put(self, r, c, rowitem, cell):
        self.cells[(r, c)] = (rowitem, cell)
        self.nrows = max(self.nrows, r)
        self.ncols = max(self.ncols, c)

    def caption_width(self):
        """Column 1 wide enough for its longest caption on one line (a Chinese
        character takes about 1.8 digit widths), at most 80 characters."""
        need = 0
        for (r, c), (_, cell) in self.cells.items():
            if c == 1 and r > 1 and isinstance(cell, T) and not any(m.startswith('A%d:' % r) for m in self.merges):
                units = sum(1.8 if ord(ch) > 0x2000 else 1.0 for ch in cell.text) + 2
                need = max(need, units)
        return min(int(need + 0.999), 80) * CHAR

    def grid_row(self):
        widths = list(self.widths)
        widths[0] = max(widths[0], self.caption_width())
        return [self.item.code, self.nrows, self.ncols, self.head_height, self.row_height, BORDER,
                ','.join(str(w) for w in widths), ','.join(str(h) for h in self.hide),
                ','.join(self.merges)]

    def cell_rows(self):
        out = []
        for (r, c) in sorted(self.cells):
            rowitem, cell = self.cells[(r, c)]
            if isinstance(cell, V):
                fill = cell.fill if cell.fill is not None else (CALC_FILL if cell.ro else 0)
                out.append([self.item.code, r, c, rowitem, cell.formula, -1, -1 if cell.ro else 0, cell.default, '',
                            fill, 'B' if cell.bold else '', 'R', cell.dc, 0 if cell.from_ledger else 1, 0])
            else:
                out.append([self.item.code, r, c, rowitem, cell.text, 0, -1, '', '', cell.fill,
                            'B' if cell.bold else '', cell.align, '', 1, 0])
        return out

    def check_rows(self):
        """Rows of tSdsItemValidRule: the entry checks of the value cells."""
        out = []
        for (r, c) in sorted(self.cells):
            _, cell = self.cells[(r, c)]
            if isinstance(cell, V):
                for i, (rule, text) in enumerate(cell.checks, start=1):
                    out.append([self.item.code, r, c, i, rule.format(cell=A1(r, c)), text])
        return out

    def rule_rows(self):
        out = []
        for (r, c) in sorted(self.cells):
            _, cell = self.cells[(r, c)]
            if isinstance(cell, V):
                for i, sql in enumerate(cell.rules, start=1):
                    out.append([self.item.code, r, c, i, sql])
        return out


def A1(r, c):
    s = ''
    while c:
        c, m = divmod(c - 1, 26)
        s = chr(65 + m) + s
    return '%s%d' % (s, r)
