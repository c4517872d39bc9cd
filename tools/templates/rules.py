"""The edit-save actions of the annual return (tSdsActionList, tSdsEditSaveAction).

One chain recomputes the whole return in dependency order: schedules 1 and 2,
the main table down to line 13, schedules 8, 9, 10, 11, 6, 7 and the income side
of schedule 5, schedule 3 (limits, lines carried from other tables, totals), the
main table lines 14 to 23, schedule 4, lines 24 to 27, the small and new
enterprise amounts, the reductions and credits of schedule 5 and lines 28 to 40.

Each table code runs its own recomputation at the orders below its auto-fill
bound and the whole chain from the bound on, so that a save of any item, and the
auto-fill's closing run of "01" from order 12, leave every line consistent.
"""
from collections import OrderedDict

import smallprofit

from annual import HEADER, S3_INCOME, S3_DEDUCTION, S3_ASSET
from sqlgen import Row, update, update_rows, this, iif, cmp, pos, neg, smaller, total, cents, aggregate_mitem, E

BUILTIN = ['0-001', '1-001', '1-002', '1-003', '2-001', '2-002', '2-003', '3-003', '3-004', '3-005', '3-006', '3-007',
           '4-003', '5-001', '5-003', '5-004', '5-005', '5-007', '5-010', '5-011', '5-012', '6-001', '6-002', '6-003',
           '6-004', '9-001', '9-003', '10-001', '11-001', '11-002']

# The auto-fill's order bounds: orders below are the table's own recomputation.
BOUNDS = OrderedDict([('00', 4), ('01', 12), ('02', 8), ('03', 9), ('04', 1), ('05', 7), ('06', 6), ('08', 5),
                      ('09', 10), ('10', 5), ('11', 6)])


def R(tab, line):
    return Row(tab, line + HEADER[tab])


def L(tab, line, n=1):
    return R(tab, line)('v%d' % n)


def M(code):
    return Row('M', code)()


def P(code):
    return Row('PERMIT', code)()


def CELL(item, r, c):
    return Row('CELL', item, r, c)()


class Actions:
    def __init__(self):
        self.sql = OrderedDict()      # ActCode -> statement (type 1)

    def add(self, code, statement):
        if code in self.sql and self.sql[code] != statement:
            raise ValueError('two statements for ' + code)
        self.sql[code] = statement
        return code

    def line_sum(self, tab, line, parts, cols=(1,), code=None):
        sets = [('v%d' % n, total(L(tab, p, n) for p in parts)) for n in cols]
        return self.add(code or '%s.L%02d' % (tab, line), update(R(tab, line), sets))

    def line_set(self, tab, line, sets, code=None):
        sets = [(('v%d' % n) if isinstance(n, int) else n, v) for n, v in sets]
        return self.add(code or '%s.L%02d' % (tab, line), update(R(tab, line), sets))


def rng(a, b):
    return list(range(a, b + 1))


def build():
    A = Actions()
    own = {}

    # ---------------------------------------------------------------- schedule 1
    s1 = [A.line_sum('FB1', 3, rng(4, 7)), A.line_sum('FB1', 8, rng(9, 12)), A.line_sum('FB1', 13, rng(14, 16)),
          A.line_sum('FB1', 17, rng(18, 26)), A.line_sum('FB1', 2, [3, 8]), A.line_sum('FB1', 1, [2, 13]),
          '1-001', '1-002', '1-003']
    own['01'] = s1

    # ---------------------------------------------------------------- schedule 2
    s2 = [A.line_sum('FB2', 2, rng(3, 6)), A.line_sum('FB2', 7, rng(8, 11)), A.line_sum('FB2', 12, rng(13, 15)),
          A.line_sum('FB2', 16, rng(17, 24)), A.line_sum('FB2', 25, rng(26, 28)), A.line_sum('FB2', 1, [2, 7, 12])]
    own['02'] = list(s2)
    s2 += ['2-001', '2-002', '2-003']

    # ---------------------------------------------------------------- main table, lines 1 to 13
    z = lambda n: L('ZB', n)
    zb10 = A.line_set('ZB', 10, [(1, z(1) - z(2) - z(3) - z(4) - z(5) - z(6) - z(7) + z(8) + z(9))])
    zb13 = A.line_set('ZB', 13, [(1, z(10) + z(11) - z(12))])
    main1 = [A.line_set('ZB', 1, [(1, L('FB1', 2))]), A.line_set('ZB', 2, [(1, L('FB2', 2) + L('FB2', 7))]),
             A.line_set('ZB', 4, [(1, L('FB2', 26))]), A.line_set('ZB', 5, [(1, L('FB2', 27))]),
             A.line_set('ZB', 6, [(1, L('FB2', 28))]), zb10,
             A.line_set('ZB', 11, [(1, L('FB1', 17))]), A.line_set('ZB', 12, [(1, L('FB2', 16))]), zb13]
    own['00'] = [zb10, zb13]

    # ---------------------------------------------------------------- schedule 8
    f8 = lambda n: L('FB8', n)
    s8 = [A.line_set('FB8', 4, [(1, L('FB1', 1))]),
          A.line_set('FB8', 5, [(1, P('106'))]),
          A.line_set('FB8', 3, [(1, f8(1) - f8(2))]),
          A.line_set('FB8', 6, [(1, f8(4) * f8(5))]),
          A.line_set('FB8', 7, [(1, iif(cmp(f8(3), '<=', f8(6)), f8(2), f8(1) - f8(6)))]),
          A.line_set('FB8', 8, [(1, iif(cmp(f8(3), '>', f8(6)), f8(3) - f8(6), 0))]),
          A.line_set('FB8', 10, [(1, iif(cmp(f8(3), '>=', f8(6)), 0, smaller(f8(6) - f8(3), f8(9))))]),
          A.line_set('FB8', 11, [(1, f8(8) + f8(9) - f8(10))]),
          A.add('M.801', update(Row('M', '801'), [('MAmount', f8(7))])),
          A.add('M.802', update(Row('M', '802'), [('MAmount', f8(10))])),
          A.add('CELL.08-201.R05', update(Row('CELL', '08-201', 5, 2), [('CValue', f8(4))])),
          A.add('CELL.08-201.R06', update(Row('CELL', '08-201', 6, 2), [('CValue', f8(5))]))]
    own['08'] = s8[:4]

    # ---------------------------------------------------------------- schedule 9
    s9 = [A.line_sum('FB9', 1, rng(2, 6), cols=(1, 2, 5, 6)), A.line_sum('FB9', 7, [8, 9], cols=(1, 2, 5, 6)),
          A.line_sum('FB9', 10, rng(11, 14), cols=(1, 2, 5, 6)),
          A.line_sum('FB9', 18, [1, 7, 10, 15, 16, 17], cols=(1, 2, 5, 6)),
          A.add('FB9.V7', update_rows('FB9', (8, 25), [('v7', this('FB9', 'v5') - this('FB9', 'v6'))])),
          '9-001', '9-003',
          A.add('M.902', update(Row('M', '902'), [('MAmount', L('FB9', 7, 7))])),
          A.add('M.904', update(Row('M', '904'), [('MAmount', L('FB9', 15, 7))])),
          A.add('M.905', update(Row('M', '905'), [('MAmount', L('FB9', 16, 7))])),
          A.add('M.906', update(Row('M', '906'), [('MAmount', L('FB9', 17, 7))]))]
    own['09'] = s9[:9]

    # ---------------------------------------------------------------- schedule 10
    s10 = [A.line_sum('FB10', 17, [1, 2] + rng(4, 16), cols=(1, 2, 3, 4)),
           A.add('FB10.V5', update_rows('FB10', (6, 22), [('v5', this('FB10', 'v3') - this('FB10', 'v2'))])),
           '10-001',
           A.add('M.1001', update(Row('M', '1001'), [('MAmount', L('FB10', 17, 5))]))]
    own['10'] = list(s10)

    # ---------------------------------------------------------------- schedule 11
    d, i = aggregate_mitem('1103', 'EquityAdjustGains', 'tSdsRtnsFB11')
    s11 = ['11-001', '11-002', A.add('M.1103.DEL', d), A.add('M.1103.INS', i)]
    own['11'] = list(s11)

    # ---------------------------------------------------------------- schedule 6
    s6 = ['6-001', '6-002', '6-003', '6-004']
    own['06'] = list(s6)

    # ---------------------------------------------------------------- schedule 7 (no item; kept consistent)
    t = lambda c: this('FB7', c)
    s7 = [A.add('FB7.V5', update_rows('FB7', [8, 9, 10, 13, 14, 15], [('v5', (t('v4') - t('v2')) - (t('v3') - t('v1')))])),
          A.add('FB7.V5.L06', update_rows('FB7', [12], [('v5', (t('v2') - t('v4')) - (t('v1') - t('v3')))])),
          A.line_sum('FB7', 1, [2, 3, 4], cols=(1, 2, 3, 4, 5)), A.line_sum('FB7', 5, [6, 7, 8], cols=(1, 2, 3, 4, 5)),
          A.line_sum('FB7', 10, [1, 5, 9], cols=(1, 2, 3, 4, 5))]

    # ---------------------------------------------------------------- schedule 5, income side
    sn = Row('SN')
    s5a = [A.line_sum('FB5', 1, rng(2, 5)), A.line_sum('FB5', 6, [7, 8]), A.line_sum('FB5', 9, rng(10, 13)),
           A.line_sum('FB5', 15, rng(16, 24)), A.line_sum('FB5', 25, rng(26, 28)),
           A.line_sum('FB5', 14, [15, 25, 29, 30, 31, 32]), '5-001', '5-003', '5-004',
           A.line_set('FB5', 45, [(1, sn('AverPeoples'))]), A.line_set('FB5', 46, [(1, sn('GeneralAsset'))])]
    own['05'] = s5a[:6]

    # ---------------------------------------------------------------- schedule 3
    f3 = lambda line, n: L('FB3', line, n)
    w = f3(22, 2)   # wages, tax amount
    limits = [
        (23, smaller(f3(23, 1), w * P('101'))),
        (24, smaller(f3(24, 1), w * P('102'))),
        (25, smaller(f3(25, 1), w * P('103'))),
        (35, smaller(f3(35, 1), w * (P('104') + P('105')))),
        (26, smaller(f3(26, 1) * P('109'), (M('101') + M('102')) * P('107'))),
        (28, smaller(f3(28, 1), pos(L('ZB', 13)) * P('108'))),
    ]
    s3_limits = [A.line_set('FB3', line, [(2, cents(pos(e)))], code='FB3.L%02d.LIMIT' % line) for line, e in limits]
    row_of = {line: r for r, line, *_ in S3_DEDUCTION}
    s3_cells = [A.add('CELL.03-202.R%02d' % row_of[line], update(Row('CELL', '03-202', row_of[line], 3),
                                                                  [('CValue', f3(line, 2))]))
                for line, _ in limits]
    s3_cells += [A.add('CELL.03-202.R06', update(Row('CELL', '03-202', 6, 3), [('CValue', L('FB8', 1) - M('801') + M('802'))])),
                 A.add('CELL.03-202.R06.UP', update(Row('CELL', '03-202', 6, 4), [('CValue', M('801'))])),
                 A.add('CELL.03-202.R06.DOWN', update(Row('CELL', '03-202', 6, 5), [('CValue', M('802'))]))]

    def up_down(line, amount, code):
        """Column 3 when the amount is positive, column 4 (its absolute value) when negative."""
        return A.line_set('FB3', line, [(3, pos(amount)), (4, neg(amount))], code=code)

    def down_up(line, amount, code):
        """A book-minus-tax difference: positive is a decrease, negative an increase."""
        return A.line_set('FB3', line, [(3, neg(amount)), (4, pos(amount))], code=code)

    s3_cross = [
        A.line_set('FB3', 2, [(2, L('FB1', 13)), (3, L('FB1', 13))]),
        A.line_set('FB3', 6, [(4, M('1103'))]),
        down_up(7, M('1101'), 'FB3.L07'),
        up_down(10, L('FB7', 10, 5), 'FB3.L10'),
        A.line_set('FB3', 12, [(2, M('601')), (4, M('601'))]),
        A.line_set('FB3', 15, [(4, L('FB5', 1))]),
        A.line_set('FB3', 16, [(4, L('FB5', 6))]),
        A.line_set('FB3', 17, [(4, L('FB5', 14))]),
        # The venture-capital deduction as typed (05-206), never below 0; the cut below and schedule 5
        # line 39 follow it, so that a deduction cut once grows back when the income does.
        A.line_set('FB3', 18, [(4, pos(CELL('05-206', 2, 2)))], code='FB3.L18'),
        A.line_set('FB3', 21, [(2, L('FB2', 12)), (4, L('FB2', 12))]),
        A.line_set('FB3', 27, [(3, M('801')), (4, M('802'))]),
        A.line_set('FB3', 39, [(4, L('FB5', 9))]),
        up_down(43, M('901'), 'FB3.L43'), up_down(44, M('902'), 'FB3.L44'), up_down(45, M('903'), 'FB3.L45'),
        up_down(46, M('904'), 'FB3.L46'), down_up(47, M('1102'), 'FB3.L47'), up_down(48, M('905'), 'FB3.L48'),
        up_down(49, M('906'), 'FB3.L49'),
        up_down(51, L('FB10', 17, 5), 'FB3.L51'),
    ]
    v = lambda c: this('FB3', c)
    cr = lambda lines: [l + HEADER['FB3'] for l in lines]
    inc_lines = [l for l, k, _ in S3_INCOME + S3_ASSET if k == 'inc']
    ded_lines = [l for l, k, _ in S3_INCOME + S3_ASSET if k == 'ded']
    ded_up = [22, 23, 24, 25, 26, 28, 29, 30, 31, 32, 33, 34, 35, 37, 38]
    s3_rows = [
        A.add('FB3.INC', update_rows('FB3', cr(inc_lines), [('v3', pos(v('v2') - v('v1'))), ('v4', pos(v('v1') - v('v2')))])),
        A.add('FB3.DED', update_rows('FB3', cr(ded_lines), [('v3', pos(v('v1') - v('v2'))), ('v4', pos(v('v2') - v('v1')))])),
        A.add('FB3.DEDUCT.UP', update_rows('FB3', cr(ded_up), [('v3', pos(v('v1') - v('v2')))])),
        A.add('FB3.DEDUCT.DOWN', update_rows('FB3', cr([22, 23, 24, 25]), [('v4', pos(v('v2') - v('v1')))])),
        A.add('FB3.DEDUCT.NODOWN', update_rows('FB3', cr([26, 28, 29, 30, 31, 32, 33, 34, 35, 37, 38]), [('v4', 0)])),
    ]
    fb3_totals = [A.line_sum('FB3', 1, rng(2, 19), cols=(1, 2, 3, 4)),
                  A.line_sum('FB3', 20, rng(21, 40), cols=(1, 2, 3, 4)),
                  A.line_sum('FB3', 41, rng(42, 50), cols=(1, 2, 3, 4)),
                  A.line_sum('FB3', 55, [1, 20, 41, 51, 52, 53, 54], cols=(1, 2, 3, 4))]
    s3 = s3_limits + s3_cells + s3_cross + s3_rows + fb3_totals + ['3-003', '3-004', '3-005', '3-006', '3-007']
    own['03'] = s3_limits + s3_rows[2:4]

    # ---------------------------------------------------------------- main table, lines 14 to 23
    main2 = [A.line_set('ZB', 14, [(1, L('FB3', 55, 3))]), A.line_set('ZB', 15, [(1, L('FB3', 55, 4))]),
             A.line_set('ZB', 16, [(1, L('FB3', 14, 4))]), A.line_set('ZB', 17, [(1, L('FB5', 1))]),
             A.line_set('ZB', 18, [(1, L('FB5', 6))]), A.line_set('ZB', 19, [(1, L('FB5', 14))]),
             A.line_set('ZB', 20, [(1, L('FB5', 9))]), A.line_set('ZB', 21, [(1, L('FB3', 18, 4))]),
             # Overseas income covers the domestic loss only: 0 when lines 13+14-15 are not negative,
             # else schedule 6's loss covered, at most that loss.
             A.line_set('ZB', 22, [(1, iif(cmp(z(13) + z(14) - z(15), '>=', 0), 0,
                                          smaller(pos(M('602')), z(15) - z(13) - z(14))))]),
             A.line_set('ZB', 23, [(1, z(13) + z(14) - z(15) + z(22))])]
    # The venture-capital deduction may not make the income after adjustments negative:
    # line 21 (schedule 3 line 18, column 4) is cut first, then the lines that follow it are recomputed.
    own18 = f3(18, 4)
    cap = A.line_set('FB3', 18, [(4, own18 - iif(cmp(z(23), '<', 0) & cmp(own18, '>', 0), smaller(own18, -z(23)), 0))],
                     code='FB3.L18.CAP')
    # Schedule 5 line 39 prints the deduction taken, as main line 21 and schedule 3 line 18 do.
    fb5_39 = A.line_set('FB5', 39, [(1, f3(18, 4))], code='FB5.L39')
    venture = [cap, fb5_39, fb3_totals[0], fb3_totals[3]] + main2[1:2] + main2[7:]

    # ---------------------------------------------------------------- schedule 4
    f4 = lambda c: this('FB4', c)
    years = A.add('FB4.YEARS', 'UPDATE tSdsRtnsFB4 A, tSdsReturns B SET A.v1 = B.RtnsYear - 13 + A.CRow '
                               'WHERE A.RtnsID = @RtnsID AND A.CRow >= 8 AND A.CRow <= 13 AND B.RtnsID = A.RtnsID')
    # This year's line takes main line 23, and so does its cell on the item's sheet (row 2, column 7),
    # which the loss form shows read-only.
    s4 = [years, A.line_set('FB4', 6, [(2, z(23))]),
          A.add('CELL.04-201.R02.C07', update(Row('CELL', '04-201', 2, 7), [('CValue', z(23))])),
          A.add('FB4.V4', update_rows('FB4', (8, 13), [('v4', f4('v2') + f4('v3'))])),
          # Losses covered in earlier years are summed for the years with a loss; a year whose column 4
          # is not negative leaves column 9 blank.
          A.add('FB4.V9', update_rows('FB4', (8, 12), [('v9', iif(cmp(f4('v4'), '<', 0),
                                                                   f4('v5') + f4('v6') + f4('v7') + f4('v8'), 0))])),
          '4-003',
          A.add('FB4.V11.L01', update_rows('FB4', [8], [('v11', 0)])),
          A.add('FB4.V11', update_rows('FB4', (9, 12), [('v11', iif(cmp(f4('v4'), '<', 0),
                                                                     pos(-f4('v4') - f4('v9') - f4('v10')), 0))])),
          A.add('FB4.V11.L06', update_rows('FB4', [13], [('v11', neg(f4('v4')))])),
          A.line_sum('FB4', 7, rng(2, 6), cols=(11,))]

    # ---------------------------------------------------------------- main table, lines 24 to 27
    rate = iif(cmp(P('201'), '=', 0), 0.25, P('201'))
    main3 = [A.line_set('ZB', 24, [(1, L('FB4', 6, 10))]), A.line_set('ZB', 25, [(1, pos(z(23) - z(24)))]),
             A.line_set('ZB', 26, [(1, rate)]), A.line_set('ZB', 27, [(1, cents(pos(z(25) * z(26))))])]

    # ---------------------------------------------------------------- small and new enterprise amounts
    y = L('ZB', 25)
    small = (cmp(sn('IsSmallCop'), '<>', 0) & cmp(sn('IsForbidTrade'), '=', 0) & cmp(y, '<=', 300000)
             & ((cmp(sn('TradeTypeID'), '=', 1) & cmp(sn('AverPeoples'), '<=', 100) & cmp(sn('GeneralAsset'), '<=', 30000000))
                | (cmp(sn('TradeTypeID'), '<>', 1) & cmp(sn('AverPeoples'), '<=', 80)
                   & cmp(sn('GeneralAsset'), '<=', 10000000))))
    high = cmp(sn('IsHighNewCop'), '<>', 0)
    sn_recalc = A.add('SN.REDUCE', update(sn, [
        ('IsAllowSmall', iif(small, -1, 0)),
        ('SmallCopReduce', iif(small, cents(pos(y * smallprofit.rate(y, P('201'), P('202')))), 0)),
        ('IsAllowNew', iif(high, -1, 0)),
        ('HighNewCopReduce', iif(high, cents(pos(y * (P('201') - P('203')))), 0))]))

    # ---------------------------------------------------------------- schedule 5, reductions and credits
    s5b = ['5-010', '5-011', '5-005', A.line_sum('FB5', 33, rng(34, 38)), '5-012', '5-007',
           A.line_sum('FB5', 40, rng(41, 44))]

    # ---------------------------------------------------------------- main table, lines 28 to 40
    main4 = [A.line_set('ZB', 28, [(1, L('FB5', 33))]), A.line_set('ZB', 29, [(1, L('FB5', 40))]),
             A.line_set('ZB', 30, [(1, z(27) - z(28) - z(29))]), A.line_set('ZB', 31, [(1, M('603'))]),
             # The overseas tax credited, at most the credit limit: the tax on the overseas income (line 31).
             '6-004', A.line_set('ZB', 32, [(1, smaller(pos(z(32)), pos(z(31))))], code='ZB.L32.LIMIT'),
             A.line_set('ZB', 33, [(1, z(30) + z(31) - z(32))]), A.line_set('ZB', 40, [(1, z(33) - z(34))])]

    chain = (s1 + s2 + main1 + s8 + s9 + s10 + s11 + s6 + s7 + s5a + s3 + main2 + venture + s4 + main3 + [sn_recalc]
             + s5b + main4)
    for code, acts in own.items():
        if len(acts) >= BOUNDS[code]:
            raise ValueError('own actions of %s do not fit below %d' % (code, BOUNDS[code]))
    return A, own, chain


def tables():
    """Rows of tSdsActionList and tSdsEditSaveAction."""
    A, own, chain = build()
    action_rows = [[code, '2', ''] for code in BUILTIN if code != '0-001']
    action_rows += [[code, '1', sql] for code, sql in A.sql.items()]
    used = set()
    save_rows = []

    def put(item, order, code):
        save_rows.append([item, order, code])
        used.add(code)

    for code, bound in BOUNDS.items():
        for i, act in enumerate(own.get(code, []), start=1):
            put(code, i, act)
        for i, act in enumerate(chain):
            put(code, bound + i, act)
    for i, act in enumerate(chain, start=1):
        put('05-208', i, act)
    known = {r[0] for r in action_rows}
    missing = used - known
    if missing:
        raise ValueError('actions without a definition: %s' % sorted(missing))
    return action_rows, save_rows, chain
