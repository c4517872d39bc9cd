"""Items, input sheet and cell rules of the prepayment return (types 2 and 3).

The item "99-201" (quarterly) or "98-201" (monthly) holds the year-to-date
amounts in column 2; each saved cell copies its amount into the cumulative
column (v2) of its line of tSdsRtnsYJ and keeps the rate line filled. The
prepayment calculations then compute lines 9 to 17 and the period amounts.
Row 9 is the relief that the cumulative calculation reads.
"""
from forms import LINE_TABLES
from sheets import Grid, V, CHAR, TOTAL_FILL
from sqlgen import Row, update, iif, cmp

YJ = LINE_TABLES['YJ']

# sheet row -> (printed line, name, tip, pane account codes, ledger side)
ROWS = [
    (2, 2, '营业收入', '填写本年初至本期末累计的营业收入（主营业务收入与其他业务收入）。', '5101,5102', 'D'),
    (3, 3, '营业成本', '填写本年初至本期末累计的营业成本（主营业务成本与其他业务支出）。', '5401,5405', 'J'),
    (4, 4, '利润总额', '填写本年初至本期末累计的利润总额。', '', ''),
    (5, 5, '特定业务计算的应纳税所得额', '房地产开发企业销售未完工开发产品按预计毛利率计算的应纳税所得额，其他企业不填。', '', ''),
    (6, 6, '不征税收入和税基减免应纳税所得额', '填写累计的不征税收入、免税收入、减计收入和所得减免等金额。', '', ''),
    (7, 7, '固定资产加速折旧（扣除）调减额', '填写固定资产加速折旧（扣除）累计调减的应纳税所得额。', '', ''),
    (8, 8, '弥补以前年度亏损', '填写累计弥补的以前年度亏损额，不超过当期实际利润额。', '', ''),
    (9, 12, '减免所得税额', '填写累计享受的减免所得税额（含小型微利企业减免），不超过应纳所得税额。', '', ''),
    (10, 13, '实际已预缴所得税额', '填写本年度此前月（季）度已经预缴的所得税额。', '', ''),
    (11, 14, '特定业务预缴（征）所得税额', '填写按特定业务已预缴（征）的所得税额。', '', ''),
    (12, 16, '以前年度多缴在本期抵缴所得税额', '填写以前年度多缴、在本期抵缴的所得税额。', '', ''),
]

RATE_LINE = 10


def rate_rule():
    """The rate line (both columns) from the return's permit item "201", 25% when not set."""
    p = Row('PERMIT', '201')()
    rate = iif(cmp(p, '=', 0), 0.25, p)
    return update(Row('YJ', YJ.crow(RATE_LINE)), [('v1', rate), ('v2', rate)])


def build(cat, rtype):
    top = '99' if rtype == 2 else '98'
    kind = '季度' if rtype == 2 else '月度'
    cat.item(top, '%s预缴纳税申报表' % kind, rtype, 1, 1, '', '企业所得税%s预缴纳税申报表（A类）。' % kind)
    gi = cat.item(top + '-201', '预缴数据', rtype, 2, 2, top,
                  '按实际利润额预缴：填写本年初至本期末累计的营业收入、营业成本、利润总额及各项调整和税额；'
                  '实际利润额、应纳所得税额和应补（退）所得税额以及本期金额由系统计算。', last=False)
    g = cat.grid(Grid(gi, ['项目', '累计金额'], [40 * CHAR, 18 * CHAR]))
    for r, line, name, tip, acc, dc in ROWS:
        ri = cat.item('%s-%d' % (gi.code, 3000 + r - 1), name, rtype, 3, 1, gi.code, tip, last=True, acc=acc)
        rules = ['UPDATE tSdsRtnsYJ SET v2 = @Value WHERE RtnsID = @RtnsID AND CRow = %d' % YJ.crow(line), rate_rule()]
        assert g.nrows + 1 == r
        g.add(ri.code, name, [V(dc=dc, rules=rules)])
    # The actual profit as the sheet computes it (line 9 of the printed table): the loss of earlier years
    # covers at most what lines 4+5-6-7 leave, as the prepayment calculation takes it.
    g.add(gi.code, '实际利润额（4行+5行-6行-7行-8行）', [V(ro=True, formula='B4+B5-B6-B7-MIN(B8,MAX(B4+B5-B6-B7,0))')],
          bold=True, label_fill=TOTAL_FILL)
    return cat
