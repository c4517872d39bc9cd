"""The validation rules of the returns (tSdsCheckRule).

Each rule compares two sides, written in the rule language of src/check
(data/templates/README.md lists it): printed lines `ZB(24)`, `FB3(55,3)`,
`FB1(4..7)` (a sum of lines), list columns `FB6.OverseasIncomeTax` (a sum over
the rows) or `ROW.Column` (each row of the rule's list table), middle items
`M(801)`, tax standards `P(201)`, item cells `CELL("03-202",3,3)`, the small
and new enterprise facts `SN.Column`, `OPEN("03-202")`, `YEAR`, `PERIOD`,
`CREDITMETHOD`, the functions MIN, MAX, ABS, IF, INT, ROUND, and other returns
of the organisation: `LAST(e)` (last year's annual return), `PRIOR(n, e)` (the
annual return n years back), `YJSUM(e)` (the year's prepayment returns),
`PREV(e[, default])` (the previous period's prepayment return). A rule whose
other return is missing is skipped, unless a default is given.

Four kinds, by the first letter of the code:
  T  表内   every in-table formula of the printed forms (errors);
  X  表间   every relation between the tables of one return (errors);
  R  跨申报 relations to other returns of the organisation (warnings);
  P  合理性 plausibility: open items, negative amounts, reductions beyond the
            year's limits, no tax on a positive income, the rate (warnings).

The item and cell a user must open to fix a rule are found from the cell rules
of the sheets: the typed cell that writes the rule's line, else the first typed
cell its formula or relation reads, else the first item of its table.
"""
import re

from annual import LINE_TABLES_CODE, label_of, strip_number
from forms import LINE_TABLES, colletter

ERROR, WARNING = '错误', '提示'
KINDS = {'T': '表内', 'X': '表间', 'R': '跨申报', 'P': '合理性'}

NAMES = {'00': '主表', '01': '附表一', '02': '附表二', '03': '附表三', '04': '附表四', '05': '附表五', '06': '附表六',
         '07': '附表七', '08': '附表八', '09': '附表九', '10': '附表十', '11': '附表十一', 'YJ': '预缴申报表'}

COLUMN_NAMES = {
    '03': ['账载金额', '税收金额', '调增金额', '调减金额'],
    '04': ['年度', '盈利额或亏损额', '合并、分立企业转入可弥补亏损额', '当年可弥补的所得额', '前四年度弥补额', '前三年度弥补额',
           '前二年度弥补额', '前一年度弥补额', '以前年度亏损弥补额合计', '本年度实际弥补的以前年度亏损额',
           '可结转以后年度弥补的亏损额'],
    '07': ['期初账载金额', '期初计税基础', '期末账载金额', '期末计税基础', '纳税调整额'],
    '09': ['资产原值账载金额', '资产原值计税基础', '会计折旧摊销年限', '税收折旧摊销年限', '会计折旧摊销额', '税收折旧摊销额', '纳税调整额'],
    '10': ['期初余额', '本期转回额', '本期计提额', '期末余额', '纳税调整额'],
    'YJ': ['本期金额', '累计金额'],
}

FB6_COLS = {2: 'OverseasGains', 3: 'OverseasTaxGains', 4: 'MakeupPriorLoss', 5: 'FreeTaxIncome',
            6: 'BeforeMakeUpTaxIncome', 7: 'ReparableTerritoryLoss', 8: 'OutsideTaxable', 9: 'TaxRate',
            10: 'OverseasIncomeTax', 11: 'OverseasIncomeTaxCredits', 12: 'TaxCreditLimit', 13: 'ThisYearTaxCredit',
            14: 'NoExceedLimitTax', 15: 'CreditPriorIncome', 16: 'FiveYearPaidNoCredit', 17: 'FixedRateCredit'}
FB6_NAMES = {6: '弥补亏损前境外应税所得额', 8: '境外应纳税所得额', 10: '境外所得应纳税额', 14: '未超过境外所得税款抵免限额的余额'}
FB11_COLS = {2: 'InvestmentVC', 3: 'AdjustValue', 4: 'CostVC', 5: 'EquityAdjustGains', 6: 'AccEquityGains',
             7: 'AccGains', 8: 'TaxFreeIncome', 9: 'FullTaxIncome', 10: 'AccTaxGainDiffer', 11: 'TransNetRevenue',
             12: 'TransAccCost', 13: 'TransTaxCost', 14: 'AccTransGainsLost', 15: 'TaxTransGainsLost',
             16: 'AccTaxLossDiffer'}
FB11_NAMES = {10: '股息红利会计与税收的差异', 14: '会计上确认的转让所得或损失', 15: '按税收计算的投资转让所得或损失',
              16: '投资转让会计与税收的差异'}

# The prepayment items by return type, and the lines whose period amount the
# prepayment calculations derive from the cumulative ones.
YJ_ITEMS = {2: '99-201', 3: '98-201'}
YJ_PERIOD_LINES = [2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 14, 16]

# Typed amounts that may be negative: gains and losses, the profit or loss of
# a year, the free adjustments of schedule 3 (book and tax amounts).
MAY_BE_NEGATIVE = {('00', 8, 1), ('00', 9, 1), ('YJ', 4, 1), ('YJ', 4, 2)}
MAY_BE_NEGATIVE |= {('04', line, 2) for line in range(1, 7)}
MAY_BE_NEGATIVE |= {('03', line, n) for line in (5, 8, 9, 19, 36, 40, 50, 52, 53, 54) for n in (1, 2)}

# Lines computed by the chain from sheets that write no line of their own:
# the reductions and the credits of schedule 5.
FIX_ITEM = {('05', 33, 1): '05-205', ('05', 40, 1): '05-207', ('00', 28, 1): '05-205', ('00', 29, 1): '05-207'}

# The small-enterprise reduction by year (2008 form): the income limit of the
# halved income, when there is one.
SMALL_YEARS = [(2008, 2009, None), (2010, 2011, 30000), (2012, 2013, 60000)]


def rpt(code):
    return LINE_TABLES[code].rpt


def ncols(code):
    return len(LINE_TABLES[code].cols)


def ref(code, line, n=1):
    if ncols(code) == 1 and n == 1:
        return '%s(%d)' % (rpt(code), line)
    return '%s(%d,%d)' % (rpt(code), line, n)


def lines_ref(code, first, last, n=1):
    if first == last:
        return ref(code, first, n)
    if ncols(code) == 1 and n == 1:
        return '%s(%d..%d)' % (rpt(code), first, last)
    return '%s(%d..%d,%d)' % (rpt(code), first, last, n)


def short_label(code, line):
    """The printed label without its numbering and without a formula or note in brackets at its end."""
    label = label_of(code, line)
    if code != '04':
        label = strip_number(label)
    m = re.search(r'（[^（）]*）$', label)
    if m and re.search(r'[0-9填]', m.group(0)) and m.start() > 0:
        label = label[:m.start()]
    return label


def place(code, line, n=1):
    """A printed cell as a user reads it: 附表三第55行“合计”第3列（调增金额）."""
    text = '%s第%d行“%s”' % (NAMES[code], line, short_label(code, line))
    if code == 'YJ':
        return text + COLUMN_NAMES['YJ'][n - 1]
    if ncols(code) > 1:
        text += '第%d列（%s）' % (n, COLUMN_NAMES[code][n - 1])
    return text


class Rule:
    FIELDS = ['RuleCode', 'RuleKind', 'RuleLevel', 'RtnsTypes', 'FirstYear', 'LastYear', 'WhenExpr', 'LeftExpr',
              'Operator', 'RightExpr', 'Tolerance', 'RptTable', 'RptLine', 'RptCol', 'ItemCode', 'CRow', 'CCol',
              'Message']

    def __init__(self, code, level, types, left, op, right, table, line, col, message, when='', first=None,
                 last=None, item=None, tolerance=None, reads=()):
        self.code, self.level, self.types = code, level, types
        self.left, self.op, self.right, self.when = left, op, right, when
        self.table, self.line, self.col = table, line, col
        self.message = message
        self.first, self.last = first, last
        self.item = item              # (item, row, col) or (item, None, None); None: found later
        self.tolerance = tolerance
        self.reads = list(reads)      # printed cells (code, line, n) the right side reads, for the pointer

    def row(self):
        item, r, c = self.item or ('', None, None)
        return [self.code, KINDS[self.code[0]], self.level, ','.join(str(t) for t in self.types),
                self.first, self.last, self.when, self.left, self.op, self.right, self.tolerance,
                self.table, self.line, self.col, item, r, c, self.message]


# ---------------------------------------------------------------------- where a user fixes a line

class Pointers:
    """The typed cell behind each printed cell, and what the computed ones read."""

    COPY = re.compile(r'^UPDATE tSdsRtns(\w+) SET v(\d+) = @Value WHERE RtnsID = @RtnsID AND CRow = (\d+)$')
    STORED = re.compile(r'^UPDATE tSdsRtns(\w+) A, tSdsReturnsItemEditValue B SET A\.v(\d+) = B\.CValue '
                        r'WHERE A\.RtnsID = @RtnsID AND A\.CRow = (\d+) AND')

    def __init__(self, cat):
        self.cells = {}       # (code, line, n) -> [(item, row, col, typed, rtype)]
        self.first_item = {}  # (table code, rtype) -> item
        by_code = cat.by_code
        for it in cat.items:
            if it.level == 2 and it.itype == 2:
                self.first_item.setdefault((it.code[:2] if it.rtype == 1 else 'YJ', it.rtype), it.code)
        for g in cat.grids:
            rtype = by_code[g.item.code].rtype
            for (r, c), (_, cell) in sorted(g.cells.items()):
                for sql in getattr(cell, 'rules', []):
                    m = self.COPY.match(sql) or self.STORED.match(sql)
                    if not m:
                        continue
                    tab, n, crow = m.group(1), int(m.group(2)), int(m.group(3))
                    code = LINE_TABLES_CODE[tab]
                    line = crow - LINE_TABLES[code].header
                    self.cells.setdefault((code, line, n), []).append((g.item.code, r, c, not cell.ro, rtype))

    def typed(self, key, rtype):
        """The typed cells writing a printed cell, for a return type."""
        return [(i, r, c) for i, r, c, typed, t in self.cells.get(key, []) if typed and t == rtype]

    def direct(self, key, rtype):
        """The cell (typed, or else computed by its sheet) that writes a printed cell."""
        cells = [(i, r, c, typed) for i, r, c, typed, t in self.cells.get(key, []) if t == rtype]
        cells.sort(key=lambda x: not x[3])
        return cells[0][:3] if cells else None

    def default(self, code, rtype):
        item = self.first_item.get((code, rtype))
        return (item, None, None) if item else None


REF = re.compile(r'\b(ZB|FB10|FB1|FB2|FB3|FB4|FB5|FB7|FB8|FB9|YJ)\((\d+)(?:\.\.(\d+))?(?:,(\d+))?\)')


def refs_in(expr):
    """The printed cells an expression reads, in order."""
    out = []
    for m in REF.finditer(expr):
        code = LINE_TABLES_CODE[m.group(1)]
        first = int(m.group(2))
        last = int(m.group(3) or first)
        n = int(m.group(4) or 1)
        out += [(code, line, n) for line in range(first, last + 1)]
    return out


# ---------------------------------------------------------------------- in-table formulas

CELL_REF = re.compile(r'\b([A-Z]{1,2})(\d+)\b')

# The printed formula, where the sheet's formula carries functions.
FORMULA_TEXT = {
    ('00', 25, 1): '23-24，不小于0', ('00', 27, 1): '25×26',
    ('08', 7, 1): '3≤6时为第2行，3＞6时为1-6', ('08', 8, 1): '3＞6时为3-6，否则为0',
    ('08', 10, 1): '3≥6时为0，否则为6-3与第9行的较小者',
    ('YJ', 11, 2): '9×10，不小于0', ('YJ', 15, 2): '11-12-13-14，不小于0', ('YJ', 17, 2): '15-16，不小于0',
}


def translate(code, formula):
    """A sheet formula of a printed table in the rule language, and its printed text."""
    t = LINE_TABLES[code]
    col_of = {colletter(c): n for n, c in enumerate(t.cols, start=1)}
    cells = []

    def sub(m):
        n = col_of[m.group(1)]
        line = int(m.group(2)) - t.header
        cells.append((line, n))
        return ref(code, line, n)

    expr = CELL_REF.sub(sub, formula)
    # A plain sum of one column reads as ranges of lines.
    if re.fullmatch(r'[A-Z]{1,2}\d+(\+[A-Z]{1,2}\d+)*', formula) and len({n for _, n in cells}) == 1:
        n = cells[0][1]
        lines = sorted(line for line, _ in cells)
        runs, start = [], lines[0]
        for a, b in zip(lines, lines[1:] + [None]):
            if b != a + 1:
                runs.append((start, a))
                start = b
        expr = '+'.join(lines_ref(code, a, b, n) for a, b in runs)
        text = '+'.join(str(a) if a == b else ('%d+%d' % (a, b) if b == a + 1 else '%d+…+%d' % (a, b))
                        for a, b in runs)
        return expr, text
    same_col = len({n for _, n in cells}) == 1
    same_line = len({line for line, _ in cells}) == 1

    def name(m):
        line, n = int(m.group(2)) - t.header, col_of[m.group(1)]
        if same_col:
            return str(line)
        if same_line:
            return '第%d列' % n
        return '第%d行第%d列' % (line, n)

    text = CELL_REF.sub(name, formula)
    return expr, text.replace('*', '×')


def in_table(rules, cat_types):
    for code, t in LINE_TABLES.items():
        types = [2, 3] if code == 'YJ' else [1]
        keys = sorted(t.calc)
        if code == 'YJ':
            keys.append((9, 1))    # this period's actual profit, by the same formula
        for line, n in keys:
            formula = t.calc.get((line, n)) or t.calc[(line, 2)].replace('D', 'C')
            expr, text = translate(code, formula)
            text = FORMULA_TEXT.get((code, line, n), text)
            if code == '04' and n == 9:
                # Losses covered in earlier years: blank for a year whose column 4 is not negative.
                expr = 'IF(%s<0,%s,0)' % (ref('04', line, 4), expr)
                text += '，第4列不为负数时为0'
            where = place(code, line, n)
            rcode = 'T%s-%02d' % (code, line) + ('-%d' % n if ncols(code) > 1 else '')
            msg = '%s为{L}，按表内公式（%s）应为{R}，两者不符。请打开该项目重新保存，由系统重新计算。' % (where, text)
            for rt in types:
                rules.append(Rule(rcode, ERROR, [rt], ref(code, line, n), '=', expr, code, line, n, msg,
                                  reads=refs_in(expr)))

    # Schedule 4: the loss covered this year is at most this year's income.
    rules.append(Rule('T04-06-10A', ERROR, [1], ref('04', 6, 10), '<=', 'MAX(%s,0)' % ref('04', 6, 4), '04', 6, 10,
                      '%s为{L}，超过了本年可弥补的所得额{R}。请打开附表四核对以前年度亏损。' % place('04', 6, 10),
                      reads=[('04', 6, 4)]))
    # "其中" lines are parts of the line they follow: never more than it.
    parts = [('00', 35, 1, 'ZB(35)+ZB(36)+ZB(37)', 'ZB(34)', '主表第35至37行（汇总纳税的分摊、调库预缴税额）之和', 34),
             ('08', 2, 1, 'FB8(2)', 'FB8(1)', None, 1)]
    parts += [('10', 3, n, ref('10', 3, n), ref('10', 2, n), None, 2) for n in (1, 2, 3, 4)]
    for code, line, n, left, right, text, whole in parts:
        what = text or place(code, line, n)
        rules.append(Rule('T%s-%02d' % (code, line) + ('-%d' % n if ncols(code) > 1 else '') + 'P', ERROR, [1], left, '<=',
                          right, code, line, n, '%s为{L}，是第%d行的其中数，不应大于第%d行的{R}。请打开该项目核对。'
                          % (what, whole, whole), reads=refs_in(right)))
    # The prepayment relief never exceeds the tax.
    for rt in (2, 3):
        rules.append(Rule('TYJ-12-2', ERROR, [rt], ref('YJ', 12, 2), '<=', ref('YJ', 11, 2), 'YJ', 12, 2,
                          '减免所得税额（第12行累计金额）为{L}，超过了应纳所得税额{R}。请打开预缴数据重新保存。',
                          reads=[('YJ', 11, 2)]))

    # The list schedules: the columns each row computes.
    fb6 = [(6, 'ROW.%s-ROW.%s-ROW.%s' % (FB6_COLS[3], FB6_COLS[4], FB6_COLS[5]), '3-4-5'),
           (8, 'ROW.%s-ROW.%s' % (FB6_COLS[6], FB6_COLS[7]), '6-7'),
           (10, 'ROW.%s*ROW.%s' % (FB6_COLS[8], FB6_COLS[9]), '8×9'),
           (14, 'ROW.%s-ROW.%s' % (FB6_COLS[12], FB6_COLS[13]), '12-13')]
    for n, expr, text in fb6:
        rules.append(Rule('T06-%02d' % n, ERROR, [1], 'ROW.%s' % FB6_COLS[n], '=', expr, '06', None, n,
                          '附表六第{ROW}条境外所得第%d列（%s）为{L}，按公式（%s）应为{R}。请打开附表六修改该条并保存。'
                          % (n, FB6_NAMES[n], text), item=('06-201', None, None)))
    fb11 = [(10, 'ROW.%s-ROW.%s-ROW.%s' % (FB11_COLS[7], FB11_COLS[8], FB11_COLS[9]), '7-8-9'),
            (14, 'ROW.%s-ROW.%s' % (FB11_COLS[11], FB11_COLS[12]), '11-12'),
            (15, 'ROW.%s-ROW.%s' % (FB11_COLS[11], FB11_COLS[13]), '11-13'),
            (16, 'ROW.%s-ROW.%s' % (FB11_COLS[14], FB11_COLS[15]), '14-15')]
    for n, expr, text in fb11:
        rules.append(Rule('T11-%02d' % n, ERROR, [1], 'ROW.%s' % FB11_COLS[n], '=', expr, '11', None, n,
                          '附表十一第{ROW}户被投资企业第%d列（%s）为{L}，按公式（%s）应为{R}。请打开附表十一修改该户并保存。'
                          % (n, FB11_NAMES[n], text), item=('11-201', None, None)))


# ---------------------------------------------------------------------- relations between the tables

def cross_table(rules):
    def rel(target, expr, source_text, when='', op='=', code=None):
        c, line, n = target
        rcode = code or ('X%s-%02d' % (c, line) + ('-%d' % n if ncols(c) > 1 else ''))
        msg = '%s为{L}，应%s%s{R}，两者不符。请打开相关项目核对并重新保存，由系统重新计算。' % (
            place(c, line, n), {'=': '等于', '<=': '不超过'}[op], source_text)
        item = ('06-201', None, None) if 'FB6.' in expr else ('11-201', None, None) if 'FB11.' in expr else None
        rules.append(Rule(rcode, ERROR, [1], ref(c, line, n), op, expr, c, line, n, msg, when=when,
                          reads=refs_in(expr), item=item))

    def line_of(c, line, n=1):
        return place(c, line, n)

    simple = [
        (('00', 1, 1), [('01', 2, 1)]), (('00', 2, 1), [('02', 2, 1), ('02', 7, 1)]),
        (('00', 4, 1), [('02', 26, 1)]), (('00', 5, 1), [('02', 27, 1)]), (('00', 6, 1), [('02', 28, 1)]),
        (('00', 11, 1), [('01', 17, 1)]), (('00', 12, 1), [('02', 16, 1)]),
        (('00', 14, 1), [('03', 55, 3)]), (('00', 15, 1), [('03', 55, 4)]), (('00', 16, 1), [('03', 14, 4)]),
        (('00', 17, 1), [('05', 1, 1)]), (('00', 18, 1), [('05', 6, 1)]), (('00', 19, 1), [('05', 14, 1)]),
        (('00', 20, 1), [('05', 9, 1)]), (('00', 21, 1), [('03', 18, 4)]),
        (('04', 6, 2), [('00', 23, 1)]), (('00', 24, 1), [('04', 6, 10)]),
        (('00', 28, 1), [('05', 33, 1)]), (('00', 29, 1), [('05', 40, 1)]),
        (('08', 4, 1), [('01', 1, 1)]),
        (('03', 2, 2), [('01', 13, 1)]), (('03', 2, 3), [('01', 13, 1)]),
        (('03', 15, 4), [('05', 1, 1)]), (('03', 16, 4), [('05', 6, 1)]), (('03', 17, 4), [('05', 14, 1)]),
        (('03', 21, 2), [('02', 12, 1)]), (('03', 21, 4), [('02', 12, 1)]),
        (('03', 27, 3), [('08', 7, 1)]), (('03', 27, 4), [('08', 10, 1)]), (('03', 39, 4), [('05', 9, 1)]),
    ]
    for target, sources in simple:
        expr = '+'.join(ref(*s) for s in sources)
        rel(target, expr, '+'.join(line_of(*s) for s in sources))

    # The venture-capital deduction: schedule 5 line 39, cut so that main line 23 is not negative.
    rel(('03', 18, 4), ref('05', 39), line_of('05', 39), op='<=', code='X03-18-4A')
    rel(('03', 18, 4), ref('05', 39), line_of('05', 39) + '（纳税调整后所得大于0时）', when='%s>0' % ref('00', 23))

    # An amount that goes to column 3 when positive and to column 4 (its absolute value) when negative.
    def up_down(line, source_expr, source_text, reverse=False):
        up, down = ('MAX(-(%s),0)', 'MAX(%s,0)') if reverse else ('MAX(%s,0)', 'MAX(-(%s),0)')
        rel(('03', line, 3), up % source_expr, '%s的%s' % (source_text, '负数的绝对值' if reverse else '正数'))
        rel(('03', line, 4), down % source_expr, '%s的%s' % (source_text, '正数' if reverse else '负数的绝对值'))

    up_down(10, ref('07', 10, 5), line_of('07', 10, 5))
    for line, s9 in ((43, 1), (44, 7), (45, 10), (46, 15), (48, 16), (49, 17)):
        up_down(line, ref('09', s9, 7), line_of('09', s9, 7))
    up_down(51, ref('10', 17, 5), line_of('10', 17, 5))
    # Schedule 11: the book-minus-tax differences are decreases when positive, increases when negative.
    up_down(7, 'FB11.%s' % FB11_COLS[10], '附表十一合计第10列（股息红利会计与税收的差异）', reverse=True)
    up_down(47, 'FB11.%s' % FB11_COLS[16], '附表十一合计第16列（投资转让会计与税收的差异）', reverse=True)
    rel(('03', 6, 4), 'FB11.%s' % FB11_COLS[5], '附表十一合计第5列（权益法核算对初始投资成本调整产生的收益）')
    rel(('03', 12, 4), 'FB6.%s' % FB6_COLS[2], '附表六合计第2列（境外所得）')

    # Schedule 6 into the main table.
    # Overseas income covers the domestic loss only (the instructions as amended): at most that loss.
    z13, z14, z15 = ref('00', 13), ref('00', 14), ref('00', 15)
    rel(('00', 22, 1), 'IF(%s+%s-%s>=0,0,MIN(MAX(FB6.%s,0),%s-%s-%s))' % (z13, z14, z15, FB6_COLS[7], z15, z13, z14),
        '附表六合计第7列（可弥补境内亏损；第13+14-15行不小于0时为0，否则不超过境内亏损）')
    rel(('00', 31, 1), 'FB6.%s' % FB6_COLS[10], '附表六合计第10列（境外所得应纳税额）')
    # The overseas tax credited, at most the credit limit: the tax on the overseas income (line 31).
    rel(('00', 32, 1), 'MIN(MAX(IF(CREDITMETHOD=2,FB6.%s,FB6.%s+FB6.%s),0),MAX(%s,0))'
        % (FB6_COLS[17], FB6_COLS[13], FB6_COLS[15], ref('00', 31)),
        '附表六合计的本年可抵免税额（定率抵免时为第17列，否则为第13列与第15列之和；不超过第31行）')


# ---------------------------------------------------------------------- other returns of the organisation

def other_returns(rules):
    def rel(code, types, target, expr, text, reads=(), op='=', item=None):
        c, line, n = target
        rules.append(Rule(code, WARNING, types, ref(c, line, n), op, expr, c, line, n,
                          '%s为{L}，%s为{R}，两者不符，请核对。' % (place(c, line, n), text), reads=reads, item=item))

    rel('R00-34', [1], ('00', 34, 1), 'YJSUM(%s)' % ref('YJ', 15, 2), '本年度各期预缴申报表的应补（退）所得税额合计')
    for line in range(1, 6):
        rel('R04-%02d-2A' % line, [1], ('04', line, 2), 'PRIOR(%d,%s)' % (6 - line, ref('00', 23)),
            '该年度年度申报表主表第23行“纳税调整后所得”')
    # Last year's schedule 4 carried over: its line k+1 is this year's line k, one column further left.
    for line in range(1, 5):
        moves = [(2, 2), (3, 3), (5, 6), (6, 7), (7, 8), (8, 10)]
        for n, last_n in moves:
            if n in (5, 6, 7) and n - 4 + line > 4:
                continue    # the form has no such cell
            rel('R04-%02d-%d' % (line, n), [1], ('04', line, n), 'LAST(%s)' % ref('04', line + 1, last_n),
                '上年度附表四第%d行第%d列' % (line + 1, last_n))
    rel('R08-09', [1], ('08', 9, 1), 'LAST(%s)' % ref('08', 11), '上年度附表八第11行“累计结转以后年度扣除额”')
    for line in range(1, 17):
        rel('R10-%02d' % line, [1], ('10', line, 1), 'LAST(%s)' % ref('10', line, 4), '上年度附表十同一行的期末余额')
    for line in (2, 3, 4, 6, 7, 8, 9):
        rel('R07-%02d-1' % line, [1], ('07', line, 1), 'LAST(%s)' % ref('07', line, 3), '上年度附表七同一行的期末账载金额')
        rel('R07-%02d-2' % line, [1], ('07', line, 2), 'LAST(%s)' % ref('07', line, 4), '上年度附表七同一行的期末计税基础')

    for rt in (2, 3):
        rel('RYJ-13', [rt], ('YJ', 13, 2), 'PREV(%s+%s)' % (ref('YJ', 13, 2), ref('YJ', 15, 2)),
            '上期预缴申报表的实际已预缴所得税额与应补（退）所得税额之和')
        rel('RYJ-08', [rt], ('YJ', 8, 2), 'LAST(%s)' % ref('04', 7, 11), '上年度年度申报表附表四可结转以后年度弥补的亏损额',
            op='<=')
        for line in YJ_PERIOD_LINES:
            period = '%s-PREV(%s,0)' % (ref('YJ', line, 2), ref('YJ', line, 2))
            text = '本期累计金额减上期累计金额'
            if line == 11:    # the period's tax is not below 0
                period, text = 'MAX(%s,0)' % period, text + '（不小于0）'
            elif line == 12:  # the period's relief lies between 0 and the period's tax
                period, text = 'MIN(MAX(%s,0),%s)' % (period, ref('YJ', 11, 1)), text + '（不小于0，不超过本期应纳所得税额）'
            rel('RYJ-%02d-1' % line, [rt], ('YJ', line, 1), period, text, reads=[('YJ', line, 2)])
    # The R rules above are warnings whose message says "两者不符"; RYJ-08 is a limit.
    for r in rules:
        if r.code == 'RYJ-08':
            r.message = ('弥补以前年度亏损（第8行累计金额）为{L}，超过了上年度年度申报表附表四可结转以后年度弥补的亏损额{R}，'
                         '请核对。')


# ---------------------------------------------------------------------- plausibility

def plausibility(rules, cat, pointers):
    # Items left open.
    for it in cat.items:
        if it.level == 2 and it.itype == 2:
            table = it.code[:2] if it.rtype == 1 else 'YJ'
            rules.append(Rule('PO-%s' % it.code, WARNING, [it.rtype], 'OPEN("%s")' % it.code, '=', '0', table, None,
                              None, '“%s”尚未填写完成，请打开该项目填写并保存。' % it.name, item=(it.code, None, None)))
    # Negative typed amounts where the form allows none.
    for key in sorted(pointers.cells, key=lambda k: (k[0], k[1], k[2])):
        code, line, n = key
        if key in MAY_BE_NEGATIVE:
            continue
        for rt in ([2, 3] if code == 'YJ' else [1]):
            cells = pointers.typed(key, rt)
            if not cells:
                continue
            rules.append(Rule('PN%s-%02d' % (code, line) + ('-%d' % n if ncols(code) > 1 else ''), WARNING, [rt],
                              ref(code, line, n), '>=', '0', code, line, n,
                              '%s为{L}，本栏不应为负数。请打开该项目核对。' % place(code, line, n), item=cells[0]))

    # The small-enterprise reduction within the year's limits.
    q = ('%s<=300000 AND SN.IsForbidTrade=0 AND IF(SN.TradeTypeID=1,%s<=100 AND %s<=30000000,%s<=80 AND %s<=10000000)'
         % (ref('00', 25), ref('05', 45), ref('05', 46), ref('05', 45), ref('05', 46)))
    income = ref('00', 25)
    for first, last, halved in SMALL_YEARS:
        cap = 'ROUND(%s*0.05,2)' % income
        if halved:
            cap = 'IF(%s<=%d,ROUND(%s*0.15,2),%s)' % (income, halved, income, cap)
        text = ('应纳税所得额不超过30万元、工业企业从业人数不超过100人且资产总额不超过3000万元、其他企业从业人数不超过80人且资产总额'
                '不超过1000万元的小型微利企业，按20%%的税率计算%s' % (
                    '；所得额不超过%d元的减半计入' % halved if halved else ''))
        rules.append(Rule('PS05-34-%d' % first, WARNING, [1], ref('05', 34), '<=', 'IF(%s,%s,0)' % (q, cap), '05', 34, 1,
                          '%s为{L}，超过了本年度按规定可以享受的{R}（%s）。请打开“小型微利高新技术企业”核对从业人数、资产总额和'
                          '所属行业。' % (place('05', 34), text),
                          when='%s>0' % ref('05', 34), first=first, last=last, item=('05-208', None, None)))
    rules.append(Rule('PS05-35', WARNING, [1], ref('05', 35), '<=', 'ROUND(%s*0.10,2)' % income, '05', 35, 1,
                      '%s为{L}，超过了按15%%的优惠税率计算的减免额{R}。请打开“小型微利高新技术企业”核对。' % place('05', 35),
                      when='%s>0' % ref('05', 35), item=('05-208', None, None)))
    # No tax on a positive income; the rate of the form.
    rules.append(Rule('PZ00-27', WARNING, [1], ref('00', 27), '>', '0', '00', 27, 1,
                      '应纳税所得额（主表第25行）大于0，但%s为{L}。请在“税务标准设置”中核对税率。' % place('00', 27),
                      when='%s>0' % ref('00', 25)))
    rules.append(Rule('PR00-26', WARNING, [1], ref('00', 26), '=', '0.25', '00', 26, 1,
                      '%s为{L}，本表应按法定税率25%%填写；小型微利企业和高新技术企业的优惠在附表五中填写。请在“税务标准设置”中核对。'
                      % place('00', 26)))
    for rt in (2, 3):
        rules.append(Rule('PZYJ-11', WARNING, [rt], ref('YJ', 11, 2), '>', '0', 'YJ', 11, 2,
                          '实际利润额（第9行累计金额）大于0，但应纳所得税额（第11行累计金额）为{L}。请核对税率。',
                          when='%s>0' % ref('YJ', 9, 2)))
        rules.append(Rule('PRYJ-10', WARNING, [rt], ref('YJ', 10, 2), '=', '0.25', 'YJ', 10, 2,
                          '税率（第10行）为{L}，本表应按法定税率25%填写。请核对。'))


def rows(cat):
    """The rows of tSdsCheckRule, in table, line and column order within each kind."""
    pointers = Pointers(cat)
    rules = []
    in_table(rules, None)
    cross_table(rules)
    other_returns(rules)
    plausibility(rules, cat, pointers)
    # Where to fix a rule: the cell behind its own line; for an in-table formula
    # the first cell behind a line it reads, else the table's first item; for a
    # relation between tables the first cell (or table) it reads.
    for r in rules:
        if r.item is None and (r.table, r.line, r.col) in FIX_ITEM:
            r.item = (FIX_ITEM[(r.table, r.line, r.col)], None, None)
        if r.item is not None:
            continue
        rt = r.types[0]
        own = pointers.direct((r.table, r.line, r.col), rt) if r.line is not None else None
        read = [pointers.direct(k, rt) for k in r.reads]
        read = [p for p in read if p]
        if own:
            r.item = own
        elif r.code[0] in 'TX' and read:
            r.item = read[0]
        elif r.code[0] == 'X' and r.reads:
            r.item = pointers.default(r.reads[0][0], rt)
        r.item = r.item or pointers.default(r.table, rt)
    seen = set()
    for r in rules:
        for t in r.types:
            if (r.code, t) in seen:
                raise ValueError('two rules %s for return type %d' % (r.code, t))
            seen.add((r.code, t))
    order = 'TXRP'
    rules.sort(key=lambda r: (order.index(r.code[0]), r.table, r.line or 0, r.col or 0, r.code, r.types))
    return [r.row() for r in rules]
