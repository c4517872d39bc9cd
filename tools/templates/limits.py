"""Entry checks from the forms' filling instructions (tSdsItemValidRule).

Amounts the printed forms define as reductions, credits, amounts already paid
or counts cannot be negative, and a loss taken over in a merger or division is
entered as a negative amount. Each such value cell gets a validation rule of
its own, tested after the number rule every value cell has; its message names
the line and the limit. The caps that depend on other lines (a loss no larger
than the profit it covers, a reduction no larger than the tax) are computed by
the stored chain and the prepayment calculations instead, so that the order in
which the user fills the lines does not matter. The full list, with the
sources, is data/templates/INSTRUCTIONS.md.
"""
from annual import strip_number
from sheets import V, T

NOT_NEGATIVE = '{cell}>=0'
NOT_POSITIVE = '{cell}<=0'


def not_negative(name):
    return NOT_NEGATIVE, '“%s”不能小于0，请输入0或正数。' % name


def not_positive(name):
    return NOT_POSITIVE, '“%s”以负数填列，不能大于0，请输入0或负数。' % name


def _label(g, r):
    cell = g.cells.get((r, 1))
    return strip_number(cell[1].text) if cell and isinstance(cell[1], T) else ''


def _head(g, c):
    cell = g.cells.get((1, c))
    return cell[1].text if cell and isinstance(cell[1], T) else ''


def _typed(g, r, c):
    """The value cell the user types into at (r, c), or None."""
    cell = g.cells.get((r, c))
    if cell and isinstance(cell[1], V) and not cell[1].ro:
        return cell[1]
    return None


def _rows(g, rows, cols, check):
    """Puts check(name of row r, column c) on every typed cell of the rows and columns."""
    for r in rows:
        for c in cols:
            cell = _typed(g, r, c)
            if cell is not None:
                cell.checks.append(check(r, c))


def _all_rows(g):
    return range(2, g.nrows + 1)


def apply(cat):
    grids = {g.item.code: g for g in cat.grids}

    # Prepayment (both kinds): the deductions from the profit (lines 6, 7, 8), the relief (line 12), the tax
    # already prepaid (13, 14) and the overpayment of earlier years set against this period (16).
    for code in ('99-201', '98-201'):
        g = grids[code]
        _rows(g, range(6, 13), [2], lambda r, c, g=g: not_negative(_label(g, r)))

    # Main table: the tax prepaid in the year and its parts (lines 34 to 39), the overpayment and the
    # arrears of earlier years (lines 41, 42).
    for code in ('00-202', '00-203'):
        g = grids[code]
        _rows(g, _all_rows(g), [2], lambda r, c, g=g: not_negative(_label(g, r)))

    # Schedule 3: the increase and the decrease typed on the lines that take them directly.
    for code in ('03-201', '03-202', '03-203', '03-204'):
        g = grids[code]
        _rows(g, _all_rows(g), [4, 5], lambda r, c, g=g: not_negative('%s”的“%s' % (_label(g, r), _head(g, c))))

    # Schedule 4: the loss taken over in a merger or division is negative; the losses covered in later
    # years are not.
    g = grids['04-201']
    _rows(g, [3], range(2, 8), lambda r, c, g=g: not_positive(_label(g, r)))
    _rows(g, range(5, 9), range(2, 8), lambda r, c, g=g: not_negative(_label(g, r)))

    # Schedule 5: every relief typed (exempt and reduced income, additional deductions, exempt and reduced
    # project income, tax reductions, the venture-capital deduction, tax credits).
    for code in ('05-201', '05-202', '05-203', '05-204', '05-205', '05-206', '05-207'):
        g = grids[code]
        _rows(g, _all_rows(g), [2], lambda r, c, g=g: not_negative(_label(g, r)))

    # Schedule 8: the part not deductible (line 2) and the amount carried from earlier years (line 9).
    g = grids['08-201']
    _rows(g, [3, 10], [2], lambda r, c, g=g: not_negative(_label(g, r)))

    # Schedule 9: the years of depreciation or amortisation, by the books and for tax.
    g = grids['09-201']
    _rows(g, _all_rows(g), [4, 5], lambda r, c, g=g: not_negative('%s”的“折旧、摊销年限' % _label(g, r)))

    # Schedule 10: the reversal and the provision of the period, whose difference is the adjustment.
    for code, g in grids.items():
        if code.startswith('10-201-'):
            _rows(g, [3, 4], [2], lambda r, c, g=g: not_negative(_label(g, r)))
