"""Items, input sheets and cell rules of the annual return (RtnsTypeID 1)."""
import re

from forms import LINE_TABLES
from sheets import Item, Grid, V, T, NA, A1, CHAR, TOTAL_FILL, NA_FILL, CALC_FILL
from sqlgen import Row, update, TABLES

RT = 1
HEADER = {t.rpt: t.header for t in LINE_TABLES.values()}


def crow(tab, line):
    return line + HEADER[tab]


def copy_rule(tab, line, n=1):
    """The cell's value into value column n of a printed line."""
    return 'UPDATE %s SET v%d = @Value WHERE RtnsID = @RtnsID AND CRow = %d' % (TABLES[tab][0], n, crow(tab, line))


def copy_stored(tab, line, n, item, r, c):
    """The same from the stored cell (for cells whose rules also run without a value)."""
    return update(Row(tab, crow(tab, line)), [('v%d' % n, Row('CELL', item, r, c)())])


def label_of(tab_code, line):
    for n, label in LINE_TABLES[tab_code].lines:
        if n == line:
            return label
    raise KeyError((tab_code, line))


class Catalogue:
    def __init__(self, rtype):
        self.rtype = rtype
        self.items = []
        self.grids = []
        self.by_code = {}

    def item(self, *a, **k):
        it = Item(*a, **k)
        if it.code in self.by_code:
            raise ValueError('duplicate item ' + it.code)
        self.items.append(it)
        self.by_code[it.code] = it
        return it

    def grid(self, g):
        self.grids.append(g)
        return g


W_LABEL = 46 * CHAR
W_VALUE = 17 * CHAR


def build(cat=None):
    cat = cat or Catalogue(RT)
    I = cat.item

    def table(code, name, tip):
        I(code, name, RT, 1, 1, '', tip)

    def grid_item(code, name, tip, show=True, **k):
        return I(code, name, RT, 2, 2, code[:2], tip, show=show, **k)

    def row_item(parent, n, name, tip='', **k):
        return I('%s-%d' % (parent.code, 3000 + n), name, RT, 3, 1, parent.code, tip, last=True, **k)

    def single_column(gi, rows, tab, total=None, head='金额', dc='', from_ledger=False, names_as_labels=False):
        """A one-amount sheet: rows = [(line, name, tip, item kwargs, cell kwargs)];
        total = (line, label) of a read-only sum row at the bottom."""
        g = cat.grid(Grid(gi, ['项目', head], [W_LABEL, W_VALUE]))
        first = g.nrows + 1
        for i, (line, name, tip, ik, ck) in enumerate(rows, start=1):
            ri = row_item(gi, i, name, tip, **ik)
            ck = dict(ck)
            ck.setdefault('dc', dc)
            ck.setdefault('fill_from_ledger', from_ledger)
            ck.setdefault('rules', [copy_rule(tab, line)])
            g.add(ri.code, name if names_as_labels else label_of(LINE_TABLES_CODE[tab], line), [V(**ck)])
        last = g.nrows
        if total:
            line, label, tk = total
            g.add(gi.code, label, [V(ro=True, formula='SUM(%s:%s)' % (A1(first, 2), A1(last, 2)), **tk)],
                  bold=True, label_fill=TOTAL_FILL)
        return g

    # ------------------------------------------------------------------ main table
    table('00', '主表', '年度纳税申报表主表：利润总额、应纳税所得额和应纳税额的计算。')
    g00 = grid_item('00-201', '利润表项目',
                    '填写主表中不由附表计算的利润项目：营业税金及附加、资产减值损失、公允价值变动收益和投资收益。'
                    '营业收入、营业成本、期间费用和营业外收支由附表一、附表二带入。')
    single_column(g00, [
        (3, '营业税金及附加', '按利润表“营业税金及附加”的本年累计数填写。',
         dict(acc='5402', acc_equal=True), dict(dc='J', fill_from_ledger=True)),
        (7, '资产减值损失', '执行企业会计准则的企业按利润表“资产减值损失”填写；其他企业不填。', {}, {}),
        (8, '公允价值变动收益', '执行企业会计准则的企业按利润表“公允价值变动收益”填写，损失以负数填列。', {}, {}),
        (9, '投资收益', '按利润表“投资收益”的本年累计数填写，损失以负数填列。',
         dict(acc='5201', acc_equal=True), dict(dc='D', fill_from_ledger=True)),
    ], 'ZB', names_as_labels=True)
    g = grid_item('00-202', '已预缴税额',
                  '填写本年累计实际已预缴的所得税额；汇总纳税和合并纳税企业另填其中的分摊、就地预缴数。')
    single_column(g, [
        (34, '本年累计实际已预缴的所得税额', '填写本纳税年度内按规定已预缴的所得税额合计。', {}, {}),
        (35, '其中：汇总纳税的总机构分摊预缴的税额', '汇总纳税的总机构填写其按规定分摊预缴的税额。', {}, {}),
        (36, '汇总纳税的总机构财政调库预缴的税额', '汇总纳税的总机构填写财政调库预缴的税额。', {}, {}),
        (37, '汇总纳税的总机构所属分支机构分摊的预缴税额', '汇总纳税的总机构填写所属分支机构分摊的预缴税额。', {}, {}),
        (38, '合并纳税（母子体制）成员企业就地预缴比例', '合并纳税成员企业填写就地预缴比例。', {}, {}),
        (39, '合并纳税企业就地预缴的所得税额', '合并纳税成员企业填写就地预缴的所得税额。', {}, {}),
    ], 'ZB', names_as_labels=True)
    g = grid_item('00-203', '附列资料', '以前年度多缴或应缴未缴的所得税在本年抵减或入库的金额。', show=False)
    single_column(g, [
        (41, '以前年度多缴的所得税额在本年抵减额', '填写以前年度多缴、在本年抵减的所得税额。', {}, {}),
        (42, '以前年度应缴未缴在本年入库所得税额', '填写以前年度应缴未缴、在本年入库的所得税额。', {}, {}),
    ], 'ZB', names_as_labels=True)

    # ------------------------------------------------------------------ schedule 1
    table('01', '附表一 收入明细表', '收入明细表：营业收入、视同销售收入和营业外收入。')

    def detail_sheet(code, name, tip, tab, lines, total_line, sum_acc='', dc='', like=None, show=True,
                     child_acc=None, child_tips=None):
        """A grid of detail lines with a read-only total; with sum_acc the total is
        reconciled with that ledger account by the auto-fill."""
        gi = grid_item(code, name, tip, show=show, is_sum=True,
                       **(dict(last=True, acc=sum_acc, acc_equal=True) if sum_acc else {}))
        rows = []
        for i, line in enumerate(lines, start=1):
            ik = dict(acc=sum_acc)
            if like:
                ik['like'] = like[i - 1]
            if child_acc and line in child_acc:
                ik.update(child_acc[line])
            ck = dict(dc=ik.get('dc', dc), fill_from_ledger=bool(sum_acc) or ik.get('acc_equal', False))
            ik.pop('dc', None)
            label = label_of(LINE_TABLES_CODE[tab], line)
            tip_text = (child_tips or {}).get(line, '按账载金额填写“%s”。' % strip_number(label))
            rows.append((line, strip_number(label), tip_text, ik, ck))
        total_label = label_of(LINE_TABLES_CODE[tab], total_line)
        tk = dict(dc=dc, fill_from_ledger=True) if sum_acc else {}
        return single_column(gi, rows, tab, total=(total_line, total_label, tk))

    detail_sheet('01-201', '主营业务收入',
                 '按主营业务收入的明细填写销售货物、提供劳务、让渡资产使用权和建造合同收入；合计数应与主营业务收入科目贷方发生额一致。',
                 'FB1', [4, 5, 6, 7], 3, sum_acc='5101', dc='D', like=[1, 2, 3, 4])
    detail_sheet('01-202', '其他业务收入',
                 '按其他业务收入的明细填写；合计数应与其他业务收入科目贷方发生额一致。',
                 'FB1', [9, 10, 11, 12], 8, sum_acc='5102', dc='D', like=[2, 3, 4, 1])
    detail_sheet('01-203', '视同销售收入',
                 '填写会计上不作收入、税收上应视同销售确认的收入（非货币性交易、用于捐赠、赞助、职工福利等）。',
                 'FB1', [14, 15, 16], 13, show=False)
    detail_sheet('01-204', '营业外收入',
                 '按营业外收入的明细填写；补贴收入填入政府补助收入。',
                 'FB1', list(range(18, 27)), 17, dc='D',
                 child_acc={24: dict(acc='5203', acc_equal=True, dc='D'), 26: dict(acc='5301', acc_equal=True, dc='D')},
                 child_tips={24: '填写收到并计入当年损益的政府补助、补贴收入。',
                             26: '营业外收入中不属于以上项目的部分；自动填数时先全部填入本行，请按明细调整。'})

    # ------------------------------------------------------------------ schedule 2
    table('02', '附表二 成本费用明细表', '成本费用明细表：营业成本、视同销售成本、营业外支出和期间费用。')
    detail_sheet('02-201', '主营业务成本',
                 '按主营业务成本的明细填写；合计数应与主营业务成本科目借方发生额一致。',
                 'FB2', [3, 4, 5, 6], 2, sum_acc='5401', dc='J', like=[1, 2, 3, 4])
    detail_sheet('02-202', '其他业务成本',
                 '按其他业务支出的明细填写；合计数应与其他业务支出科目借方发生额一致。',
                 'FB2', [8, 9, 10, 11], 7, sum_acc='5405', dc='J', like=[2, 3, 4, 1])
    detail_sheet('02-203', '视同销售成本', '填写与视同销售收入相对应的视同销售成本。',
                 'FB2', [13, 14, 15], 12, show=False)
    detail_sheet('02-204', '营业外支出',
                 '按营业外支出的明细填写；合计数应与营业外支出科目借方发生额一致。',
                 'FB2', list(range(17, 25)), 16, sum_acc='5601', dc='J', like=[2, 3, 4, 5, 6, 7, 8, 1])
    detail_sheet('02-205', '期间费用', '按利润表填写销售（营业）费用、管理费用和财务费用。',
                 'FB2', [26, 27, 28], 25, dc='J',
                 child_acc={26: dict(acc='5501', acc_equal=True, dc='J'), 27: dict(acc='5502', acc_equal=True, dc='J'),
                            28: dict(acc='5503', acc_equal=True, dc='J')},
                 child_tips={26: '按销售（营业）费用科目的借方发生额填写。', 27: '按管理费用科目的借方发生额填写。',
                             28: '按财务费用科目的借方发生额填写。'})

    build_schedule3(cat, grid_item, row_item)
    build_schedule4(cat, grid_item, table)
    build_schedule5(cat, grid_item, row_item, table, single_column)
    build_lists(cat, grid_item, table)
    build_schedule8(cat, grid_item, row_item, table)
    build_schedule9(cat, grid_item, row_item, table)
    build_schedule10(cat, grid_item, table)
    return cat


LINE_TABLES_CODE = {t.rpt: code for code, t in LINE_TABLES.items()}


def strip_number(label):
    """The label without its printed numbering and without the 加：/减：/其中： prefix."""
    s = label.lstrip('*#')
    s = re.sub(r'^（[一二三四五六七八九十0-9]+）', '', s)
    s = re.sub(r'^[一二三四五六七八九十]+、', '', s)
    s = re.sub(r'^[0-9]+．', '', s)
    s = re.sub(r'^（[0-9]+）', '', s)
    for p in ('其中：', '加：', '减：'):
        if s.startswith(p):
            s = s[len(p):]
    return s


# ---------------------------------------------------------------------- schedule 3
# Row kinds: 'inc' income line (tax above book is an increase), 'ded' deduction
# line (book above tax is an increase), 'adj' increase and decrease typed.
S3_INCOME = [
    (3, 'inc', '企业接受捐赠的资产不计入损益的，账载金额填0，税收金额填捐赠资产的价值。'),
    (4, 'ded', '账载金额填会计上冲减收入的销售折扣和折让，税收金额填税法允许冲减的部分。'),
    (5, 'inc', '填写会计与税法确认时间不同的收入：账载金额为会计确认数，税收金额为按税法应确认数。'),
    (8, 'inc', '填写特殊重组中会计与税收确认的所得差异。'),
    (9, 'inc', '填写一般重组中会计与税收确认的所得差异。'),
    (11, 'inc', '填写计入递延收益、税法规定应计入当年收入的政府补助。'),
    (13, 'ded', '账载金额填会计上已扣除的境外投资损失，税收金额填0。'),
    (14, 'inc', '账载金额填计入损益的不征税收入，税收金额填0。'),
    (19, 'adj', '填写以上项目以外的收入类调整，直接填写调增或调减金额。'),
]
# 03-202: sheet row -> (line, kind, tip, ledger keys, account codes for the pane)
S3_DEDUCTION = [
    (2, 22, 'free', '账载金额填计入成本费用的工资薪金，税收金额填实际发放的合理工资薪金。',
     dict(yes_or='工资,薪金', not_and='应付'), '5501,5502,2151'),
    (3, 23, 'limit', '税收金额按工资薪金税收金额乘以职工福利费扣除比例与账载金额孰小计算。',
     dict(yes_or='福利费', not_and='应付'), '5501,5502,2153'),
    (4, 24, 'limit', '税收金额按工资薪金税收金额乘以职工教育经费扣除比例与账载金额孰小计算。',
     dict(yes_or='教育经费', not_and='应付'), '5501,5502'),
    (5, 25, 'limit', '税收金额按工资薪金税收金额乘以工会经费扣除比例与账载金额孰小计算。',
     dict(yes_or='工会经费', not_and='应付'), '5501,5502'),
    (6, 27, 'advert', '账载金额填本年广告费和业务宣传费支出，与附表八第1行相同；调整额由附表八计算。',
     dict(yes_or='广告,宣传', not_and='收入'), '5501,5502'),
    (7, 26, 'limit', '税收金额按发生额的60%与当年销售（营业）收入乘以业务招待费扣除比例孰小计算。',
     dict(yes_or='招待'), '5501,5502'),
    (8, 28, 'limit', '账载金额填公益性捐赠支出；税收金额按年度利润总额乘以捐赠扣除比例与账载金额孰小计算。',
     dict(yes_or='捐赠', not_and='收入'), '5601'),
    (9, 29, 'free', '账载金额填利息支出，税收金额填不超过金融企业同期同类贷款利率计算的部分。',
     dict(yes_or='利息', not_and='收入,应收,应付'), '5503'),
    (10, 30, 'free', '税收金额填不超过规定比例和标准的住房公积金。', dict(yes_and='住房公积', not_and='应付'), '5501,5502'),
    (11, 31, 'zero', '账载金额填计入损益的罚金、罚款和被没收财物的损失，税收上不得扣除。',
     dict(yes_or='罚款,罚金', not_and='收入'), '5601'),
    (12, 32, 'zero', '账载金额填计入损益的税收滞纳金，税收上不得扣除。', dict(yes_or='滞纳金'), '5502,5601'),
    (13, 33, 'zero', '账载金额填与生产经营无关的赞助支出，税收上不得扣除。', dict(yes_or='赞助'), '5501,5502,5601'),
    (14, 34, 'free', '税收金额填不超过规定范围和标准的基本社会保险费。', dict(yes_or='社会保险,社保', not_and='应付,补充'), '5501,5502'),
    (15, 35, 'limit', '税收金额按工资薪金税收金额乘以补充养老、补充医疗保险扣除比例之和与账载金额孰小计算。',
     dict(yes_or='补充养老,补充医疗', not_and='应付'), '5501,5502'),
    (16, 36, 'adj', '填写与未实现融资收益相关、在当期确认的财务费用的调整额。', {}, '5503'),
    (17, 37, 'zero', '账载金额填与取得收入无关的支出，税收上不得扣除。', {}, '5501,5502,5601'),
    (18, 38, 'zero', '账载金额填不征税收入用于支出所形成的费用，税收上不得扣除。', {}, '5501,5502'),
    (19, 40, 'adj', '填写以上项目以外的扣除类调整，直接填写调增或调减金额。', {}, ''),
]
S3_ASSET = [
    (42, 'ded', '账载金额填会计上确认的财产损失，税收金额填按规定可以扣除的财产损失。'),
    (50, 'adj', '填写以上项目以外的资产类调整，直接填写调增或调减金额。'),
]
S3_OTHER = [
    (52, 'adj', '房地产开发企业按预售收入计算的预计利润调增，结转收入时调减。'),
    (53, 'adj', '填写特别纳税调整的应税所得。'),
    (54, 'adj', '填写以上项目以外的其他调整。'),
]

HEADS4 = ['项目', '账载金额', '税收金额', '调增金额', '调减金额']
WIDTHS4 = [40 * CHAR] + [15 * CHAR] * 4


def s3_cells(line, kind, r, book_rules=None, tax_cell=None):
    """The four value cells of a schedule-3 row in sheet row r."""
    inc = 'IF(%s>%s,%s-%s,0)'
    b, t = A1(r, 2), A1(r, 3)
    book = V(rules=book_rules if book_rules is not None else [copy_rule('FB3', line, 1)])
    tax = tax_cell or V(rules=[copy_rule('FB3', line, 2)])
    if kind == 'adj':
        return [book, tax, V(rules=[copy_rule('FB3', line, 3)]), V(rules=[copy_rule('FB3', line, 4)])]
    if kind == 'inc':
        up, down = inc % (t, b, t, b), inc % (b, t, b, t)
    else:
        up, down = inc % (b, t, b, t), inc % (t, b, t, b)
    return [book, tax, V(ro=True, formula=up), V(ro=True, formula=down)]


def build_schedule3(cat, grid_item, row_item):
    I = cat.item
    I('03', '附表三 纳税调整项目明细表', RT, 1, 1, '', '纳税调整项目明细表：会计与税法差异的调增、调减金额。')

    def simple(code, name, tip, rows):
        gi = grid_item(code, name, tip)
        g = cat.grid(Grid(gi, HEADS4, WIDTHS4))
        for i, (line, kind, rtip) in enumerate(rows, start=1):
            ri = row_item(gi, i, strip_number(label_of('03', line)), rtip)
            r = g.nrows + 1
            g.add(ri.code, label_of('03', line), s3_cells(line, kind, r))
        return g

    simple('03-201', '收入类调整',
           '填写收入类调整项目中需要手工填写的行次；视同销售收入、按权益法核算的投资收益、公允价值变动、境外应税所得、'
           '免税收入、减计收入、减免税项目所得和抵扣应纳税所得额由相关附表带入。', S3_INCOME)

    gi = grid_item('03-202', '扣除类调整',
                   '填写扣除类调整项目的账载金额和税收金额；职工福利费、职工教育经费、工会经费、业务招待费、公益性捐赠和补充保险的'
                   '税收金额按税务标准设置中的比例自动计算；广告费和业务宣传费的调整由附表八计算。')
    g = cat.grid(Grid(gi, HEADS4, WIDTHS4))
    for r, line, kind, tip, keys, acc in S3_DEDUCTION:
        ri = row_item(gi, r - 1, strip_number(label_of('03', line)), tip, acc=acc, **keys)
        assert g.nrows + 1 == r
        if kind == 'advert':
            cells = [V(dc='J', fill_from_ledger=True,
                       rules=[copy_stored('FB8', 1, 1, '03-202', 6, 2),
                              update(Row('CELL', '08-201', 2, 2), [('CValue', Row('CELL', '03-202', 6, 2)())])]),
                     V(ro=True), V(ro=True), V(ro=True)]
        elif kind == 'limit':
            cells = [V(dc='J', fill_from_ledger=True, rules=[copy_rule('FB3', line, 1)]),
                     V(ro=True, rules=[copy_stored('FB3', line, 2, '03-202', r, 3)]),
                     V(ro=True, formula='IF(%s>%s,%s-%s,0)' % (A1(r, 2), A1(r, 3), A1(r, 2), A1(r, 3))),
                     V(ro=True, formula='0')]
        elif kind == 'zero':
            cells = [V(dc='J', fill_from_ledger=True, rules=[copy_rule('FB3', line, 1)]),
                     V(ro=True, formula='0'),
                     V(ro=True, formula=A1(r, 2)), V(ro=True, formula='0')]
        elif kind == 'free':
            up = 'IF(%s>%s,%s-%s,0)' % (A1(r, 2), A1(r, 3), A1(r, 2), A1(r, 3))
            down = 'IF(%s>%s,%s-%s,0)' % (A1(r, 3), A1(r, 2), A1(r, 3), A1(r, 2)) if line <= 25 else '0'
            cells = [V(dc='J', fill_from_ledger=True, rules=[copy_rule('FB3', line, 1)]),
                     V(rules=[copy_rule('FB3', line, 2)]), V(ro=True, formula=up), V(ro=True, formula=down)]
        else:  # adj
            cells = s3_cells(line, 'adj', r)
            cells[0].dc = ''
        g.add(ri.code, label_of('03', line), cells)

    simple('03-203', '资产类调整',
           '填写财产损失和其他资产类调整；固定资产折旧、生产性生物资产折旧、长期待摊费用、无形资产、油气勘探开发投资由附表九带入，'
           '投资转让、处置所得由附表十一带入。', S3_ASSET)
    simple('03-204', '准备金及其他调整',
           '准备金调整由附表十带入；在此填写房地产企业预售收入计算的预计利润、特别纳税调整应税所得和其他调整。', S3_OTHER)


# ---------------------------------------------------------------------- schedule 4
def build_schedule4(cat, grid_item, table):
    table('04', '附表四 企业所得税弥补亏损明细表', '弥补亏损明细表：前五个年度的亏损及本年度的弥补。')
    gi = grid_item('04-201', '弥补亏损',
                   '按年度填写前五个年度的盈利额或亏损额（亏损以负数填列）、合并分立转入的可弥补亏损额，以及各年度亏损在以后年度'
                   '已经弥补的金额；本年度的盈利额或亏损额取自主表纳税调整后所得，本年度实际弥补的亏损额由系统计算。')
    heads = ['项目', '第一年', '第二年', '第三年', '第四年', '第五年', '本年度']
    g = cat.grid(Grid(gi, heads, [36 * CHAR] + [15 * CHAR] * 6))
    labels = ['盈利额或亏损额', '合并、分立企业转入可弥补亏损额', '当年可弥补的所得额',
              '以后第1年度已弥补的亏损额', '以后第2年度已弥补的亏损额', '以后第3年度已弥补的亏损额',
              '以后第4年度已弥补的亏损额', '以前年度亏损已弥补额合计']
    for i, lab in enumerate(labels, start=2):
        cells = []
        for c in range(2, 8):
            # the cell's place in tSdsRtnsFB4 (line c - 1), as the form mirrors it on saving
            line = c - 1
            if i == 2:
                cells.append(V(ro=True) if c == 7 else V(rules=[copy_rule('FB4', line, 2)]))
            elif i == 3:
                cells.append(V(rules=[copy_rule('FB4', line, 3)]))
            elif i == 4:
                cells.append(V(ro=True, formula='%s+%s' % (A1(2, c), A1(3, c))))
            elif 5 <= i <= 8:
                # year column c may have been covered by the (i-4)-th following year before this one
                cells.append(V(rules=[copy_rule('FB4', line, c + i - 2)]) if c + (i - 4) <= 6 else NA)
            else:
                # blank for a year without a loss (column 4 not negative)
                cells.append(V(ro=True, formula='IF(%s<0,SUM(%s:%s),0)' % (A1(4, c), A1(5, c), A1(8, c)))
                             if c <= 5 else NA)
        g.add(gi.code, lab, cells, bold=(i in (4, 9)))


# ---------------------------------------------------------------------- schedule 5
def build_schedule5(cat, grid_item, row_item, table, single_column):
    table('05', '附表五 税收优惠明细表', '税收优惠明细表：免税、减计收入，加计扣除，减免所得，减免税和抵免税额。')

    def lines_sheet(code, name, tip, lines, total_line=None, show=False, subtotals=(), total_parts=None):
        """Lines of schedule 5 with a read-only total of `total_parts` (default: all the lines);
        subtotals = [(line, parts)] are read-only sums inside the sheet."""
        gi = grid_item(code, name, tip, show=show, is_sum=bool(total_line))
        g = cat.grid(Grid(gi, ['项目', '金额'], [W_LABEL + 10 * CHAR, W_VALUE]))
        rows = {}
        sub = dict(subtotals)
        for i, line in enumerate(lines, start=1):
            label = label_of('05', line)
            if line in sub:
                r = g.add(gi.code, label, [V(ro=True)], bold=True, label_fill=TOTAL_FILL)
            else:
                ri = row_item(gi, i, strip_number(label), '填写“%s”的金额。' % strip_number(label))
                r = g.add(ri.code, label, [V(rules=[copy_rule('FB5', line)])])
            rows[line] = r
        for line, parts in subtotals:
            g.cells[(rows[line], 2)][1].formula = '+'.join(A1(rows[p], 2) for p in parts)
        if total_line:
            g.add(gi.code, label_of('05', total_line),
                  [V(ro=True, formula='+'.join(A1(rows[l], 2) for l in (total_parts or lines)))],
                  bold=True, label_fill=TOTAL_FILL)
        return g

    lines_sheet('05-201', '免税收入', '填写国债利息、符合条件的股息红利、非营利组织收入等免税收入。', [2, 3, 4, 5], 1)
    lines_sheet('05-202', '减计收入', '填写综合利用资源生产产品取得的收入等按规定减计的收入金额。', [7, 8], 6)
    lines_sheet('05-203', '加计扣除', '填写研究开发费用、安置残疾人员工资等按规定加计扣除的金额。', [10, 11, 12, 13], 9)
    lines_sheet('05-204', '减免所得额', '填写农林牧渔、公共基础设施、环境保护节能节水、技术转让等项目的减免所得额。',
                [15] + list(range(16, 25)) + [25, 26, 27, 28, 29, 30, 31, 32], 14,
                subtotals=[(15, list(range(16, 25))), (25, [26, 27, 28])], total_parts=[15, 25, 29, 30, 31, 32])

    gi = grid_item('05-205', '减免税', '民族自治地方的地方分享部分减免、过渡期税收优惠和其他减免税；小型微利企业和高新技术企业'
                   '的减免在“小型微利高新技术企业”中填写。同一年度只享受其中金额最大的一项，系统按应纳所得税额自动选择和限额。')
    g = cat.grid(Grid(gi, ['项目', '金额'], [W_LABEL + 10 * CHAR, W_VALUE]))
    for i, line in enumerate([36, 37, 38], start=1):
        ri = row_item(gi, i, strip_number(label_of('05', line)), '填写按规定计算的“%s”减免税额。' % strip_number(label_of('05', line)))
        g.add(ri.code, label_of('05', line), [V()])

    gi = grid_item('05-206', '创业投资抵扣', '创业投资企业按投资额的70%抵扣的应纳税所得额。', show=False)
    g = cat.grid(Grid(gi, ['项目', '金额'], [W_LABEL + 10 * CHAR, W_VALUE]))
    ri = row_item(gi, 1, strip_number(label_of('05', 39)), '按投资于未上市中小高新技术企业投资额的70%计算的当年可抵扣金额。')
    g.add(ri.code, label_of('05', 39), [V(rules=[copy_rule('FB5', 39)])])

    gi = grid_item('05-207', '抵免所得税额', '购置环境保护、节能节水、安全生产专用设备投资额的10%抵免的税额；'
                   '系统按减免税后的应纳所得税额依次限额。', show=False)
    g = cat.grid(Grid(gi, ['项目', '金额'], [W_LABEL + 10 * CHAR, W_VALUE]))
    for i, line in enumerate([41, 42, 43, 44], start=1):
        ri = row_item(gi, i, strip_number(label_of('05', line)), '填写按专用设备投资额10%计算的可抵免税额。')
        g.add(ri.code, label_of('05', line), [V()])
    g.add(gi.code, '合计', [V(ro=True, formula='SUM(B2:B5)')], bold=True, label_fill=TOTAL_FILL)

    cat.item('05-208', '小型微利高新技术企业', RT, 2, 3, '05',
             '填写小型微利企业的从业人数、资产总额和所属行业，以及是否为高新技术企业；减免税额按应纳税所得额自动计算。',
             last=True)


# ---------------------------------------------------------------------- schedules 6, 11 (lists)
def build_lists(cat, grid_item, table):
    I = cat.item
    table('06', '附表六 境外所得税抵免计算明细表', '境外所得税抵免计算明细表：按国家或地区填写境外所得及抵免。')
    gi = grid_item('06-201', '境外所得抵免', '按国家或地区和抵免方式逐条增加境外所得，系统计算境外应纳税所得额、应纳税额、'
                   '抵免限额和本年可抵免税额。', show=False)
    tips = ['选择直接抵免或间接抵免。', '选择境外所得来源的国家或地区。', '填写来源于该国家或地区的境外所得（税后）。',
            '填写境外所得换算的含税所得。', '填写境外所得弥补以前年度境外亏损的金额。', '填写境外所得中的免税所得。',
            '填写境外所得可弥补的境内亏损，不超过弥补亏损前境外应税所得额。', '税率为法定税率。',
            '填写境外已缴纳、可抵免的所得税额。', '抵免限额由系统按境外应纳税所得额乘以税率计算。',
            '填写前五年境外已缴未抵免、顺延到本年的税额。']
    names = ['已缴纳所得税税额抵免方式', '国家或地区', '境外所得', '境外所得换算含税所得', '弥补以前年度亏损', '免税所得',
             '可弥补境内亏损', '税率', '境外所得可抵免税额', '境外所得税款抵免限额', '前五年顺延的境外已纳税款']
    for i, (n, t) in enumerate(zip(names, tips), start=1):
        I('06-201-%d' % (3000 + i), n, RT, 3, 1, '06-201', t, last=True, show=True)

    table('07', '附表七 以公允价值计量资产纳税调整表', '执行企业会计制度的企业不需填写本表。')

    table('11', '附表十一 长期股权投资所得（损失）明细表', '长期股权投资所得（损失）明细表。')
    gi = grid_item('11-201', '长期股权投资', '按被投资企业逐户填写长期股权投资的投资成本、股息红利和投资转让所得（损失）。',
                   show=False)
    tips = ['填写被投资企业名称。', '填写年初的投资额。', '填写本年度增加或减少的投资额，减少以负数填列。',
            '填写初始投资成本。', '填写权益法核算对初始投资成本调整产生的收益。', '填写会计上确认的投资损益。',
            '填写税收上确认的免税股息红利。', '填写税收上确认的全额征税股息红利。', '填写投资转让的净收入。',
            '填写投资转让的会计成本。', '填写投资转让的税收成本。']
    names = ['被投资企业', '期初投资额', '本年度增（减）投资额', '初始投资成本', '权益法核算对初始投资成本调整产生的收益',
             '会计投资损益', '税收确认的免税收入', '税收确认的全额征税收入', '投资转让净收入', '投资转让的会计成本',
             '投资转让的税收成本']
    for i, (n, t) in enumerate(zip(names, tips), start=1):
        I('11-201-%d' % (3000 + i), n, RT, 3, 1, '11-201', t, last=True, show=True)
    gi = grid_item('11-202', '投资损失补充资料', '以前年度结转的股权投资转让损失及本年度弥补情况。', show=False)
    I('11-202-3001', '投资损失补充资料', RT, 3, 1, '11-202',
      '填写前五个年度结转的股权投资转让损失及已弥补金额；本年度弥补额按本年度股权投资所得由系统从最早年度起计算，'
      '结转以后年度待弥补金额为结转金额减已弥补金额和本年度弥补额。', last=True, show=True)
    g = cat.grid(Grid(gi, ['年度', '当年度结转金额', '已弥补金额', '本年度弥补额', '结转以后年度待弥补金额', '本年度股权投资所得'],
                      [16 * CHAR] + [17 * CHAR] * 5))
    for r in range(2, 7):
        g.add('11-202-3001', '', [V(), V(), V(), V(ro=True, formula='%s-%s-%s' % (A1(r, 2), A1(r, 3), A1(r, 4))),
                                  V(ro=True)])
    g.add('11-202-3001', '以前年度结转在本年度税前扣除的股权投资转让损失',
          [None, None, V(ro=True, formula='SUM(D2:D6)'), NA, NA], bold=True)
    g.merges.append('A7:C7')


# ---------------------------------------------------------------------- schedule 8
def build_schedule8(cat, grid_item, row_item, table):
    table('08', '附表八 广告费和业务宣传费跨年度纳税调整表', '广告费和业务宣传费跨年度纳税调整表。')
    gi = grid_item('08-201', '广告费和业务宣传费',
                   '填写本年度广告费和业务宣传费支出、其中不允许扣除的部分和以前年度累计结转扣除额；扣除限额按销售（营业）收入乘以'
                   '税务标准设置中的扣除比例计算，超过部分结转以后年度扣除。')
    g = cat.grid(Grid(gi, ['项目', '金额'], [W_LABEL + 14 * CHAR, W_VALUE]))
    t8 = LINE_TABLES['08']
    formulas = {}
    for line, label in t8.lines:
        if (line, 1) in t8.calc:
            # the printed formula, moved from the printed sheet (column C, row CRow) to this sheet (B, line + 1)
            f = t8.calc[(line, 1)]
            for l2 in range(11, 0, -1):
                f = f.replace('C%d' % (l2 + t8.header), 'B%d' % (l2 + 1))
            formulas[line] = f
    for line, label in t8.lines:
        r = line + 1
        if line == 1:
            ri = row_item(gi, 1, strip_number(label), '填写本年度发生的广告费和业务宣传费，与附表三扣除类调整中的账载金额相同。',
                          acc='5501,5502', yes_or='广告,宣传', not_and='收入')
            cell = V(dc='J', fill_from_ledger=True,
                     rules=[copy_rule('FB8', 1), update(Row('CELL', '03-202', 6, 2), [('CValue', Row('CELL', '08-201', 2, 2)())])])
        elif line in (2, 9):
            ri = row_item(gi, line, strip_number(label),
                          '填写不允许税前扣除的广告费和业务宣传费。' if line == 2 else '填写以前年度超过扣除限额、累计结转到本年的金额。')
            cell = V(rules=[copy_rule('FB8', line)])
        elif line in formulas:
            ri, cell = None, V(ro=True, formula=formulas[line])
        else:  # 4, 5 from the return
            ri, cell = None, V(ro=True)
        g.add(ri.code if ri else gi.code, label, [cell])


# ---------------------------------------------------------------------- schedule 9
S9_ACC = {2: '1502', 3: '1502', 4: '1502', 5: '1502', 6: '1502', 11: '1901', 12: '1901', 13: '1901', 14: '1901',
          15: '1801'}


def build_schedule9(cat, grid_item, row_item, table):
    table('09', '附表九 资产折旧、摊销纳税调整明细表', '资产折旧、摊销纳税调整明细表。')
    gi = grid_item('09-201', '资产折旧摊销',
                   '按资产类别填写资产原值的账载金额和计税基础、会计和税收的折旧摊销年限及本期折旧摊销额；纳税调整额为会计折旧'
                   '摊销额减税收折旧摊销额，正数调增、负数调减，带入附表三资产类调整项目。')
    t9 = LINE_TABLES['09']
    heads = ['资产类别', '资产原值', None, '折旧、摊销年限', None, '本期折旧、摊销额', None, '纳税调整额']
    g = cat.grid(Grid(gi, heads, [40 * CHAR] + [14 * CHAR] * 7, merges=['B1:C1', 'D1:E1', 'F1:G1', 'H1:H2', 'A1:A2'],
                      head_rows=2))
    for c, h in enumerate(['', '账载金额', '计税基础', '会计', '税收', '会计', '税收', ''], start=1):
        if h:
            g.put(2, c, gi.code, T(h, g.cells[(1, 1)][1].fill, True, 'C'))
    for c in (1, 8):
        g.put(2, c, gi.code, T('', g.cells[(1, 1)][1].fill, True, 'C'))
    totals = {1: [2, 3, 4, 5, 6], 7: [8, 9], 10: [11, 12, 13, 14], 18: [1, 7, 10, 15, 16, 17]}
    for line, label in t9.lines:
        r = line + 2
        ri = row_item(gi, line, strip_number(label),
                      '填写%s的原值、折旧摊销年限和本期折旧摊销额。' % strip_number(label) if line not in totals else
                      '本行由明细行合计。', acc=S9_ACC.get(line, ''))
        if line == 1:
            ri.tip = gi.tip
        cells = []
        for c in range(2, 8):
            n = c - 1
            if line in totals:
                if n in (3, 4):
                    cells.append(NA)
                else:
                    cells.append(V(ro=True, formula='+'.join(A1(p + 2, c) for p in totals[line])))
            else:
                dc = 'D' if (n == 5 and line in S9_ACC) else ''
                cells.append(V(dc=dc, rules=[copy_rule('FB9', line, n)]))
        cells.append(V(ro=True, formula='%s-%s' % (A1(r, 6), A1(r, 7))))
        g.add(ri.code, label, cells, bold=line in totals)


# ---------------------------------------------------------------------- schedule 10
S10 = [  # line, ledger account
    (1, '1141'), (2, '1281'), (3, ''), (4, ''), (5, ''), (6, '1102'), (7, '1421'), (8, ''), (9, '1505'), (10, '1605'),
    (11, ''), (12, '1805'), (13, ''), (14, ''), (15, ''), (16, ''),
]


def build_schedule10(cat, grid_item, table):
    I = cat.item
    table('10', '附表十 资产减值准备项目调整明细表', '资产减值准备项目调整明细表。')
    gi = grid_item('10-201', '资产减值准备',
                   '按准备金类别填写期初余额、本期转回额、本期计提额和期末余额；纳税调整额为本期计提额减本期转回额，'
                   '合计数带入附表三准备金调整项目。')
    for line, acc in S10:
        label = label_of('10', line)
        name = strip_number(label)
        code = '10-201-%d' % (3000 + line)
        it = I(code, name, RT, 3, 1, '10-201',
               ('“其中”行：存货跌价准备中的消耗性生物资产减值准备，已包含在存货跌价准备中，不计入合计。' if line == 3 else
                '填写%s的期初余额、本期转回额、本期计提额和期末余额。' % name),
               last=True, acc=acc, acc_equal=bool(acc), show=bool(acc))
        g = cat.grid(Grid(it, ['项目', '金额'], [36 * CHAR, W_VALUE]))
        led = bool(acc)
        g.add(code, '期初余额', [V(dc='C' if led else '', fill_from_ledger=led, rules=[copy_rule('FB10', line, 1)])])
        g.add(code, '本期转回额', [V(dc='J' if led else '', fill_from_ledger=led, rules=[copy_rule('FB10', line, 2)])])
        g.add(code, '本期计提额', [V(dc='D' if led else '', fill_from_ledger=led, rules=[copy_rule('FB10', line, 3)])])
        g.add(code, '期末余额', [V(rules=[copy_rule('FB10', line, 4)])])
        g.add(code, '纳税调整额', [V(ro=True, formula='B4-B3')], bold=True, label_fill=TOTAL_FILL)
