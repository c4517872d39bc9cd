#!/usr/bin/env python3
"""Writes the shipped template tables (data/templates/<Table>.csv) and the layout of
the printed tables (data/templates/printed-tables.json) from the descriptions in
this folder.

    python3 tools/templates/gen.py [--out DIR]

The output is committed; the build needs nothing from here.
"""
import argparse
import csv
import io
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import annual      # noqa: E402
import checks      # noqa: E402
import forms       # noqa: E402
import limits      # noqa: E402
import prepay      # noqa: E402
import reference   # noqa: E402
import rules       # noqa: E402
import smallprofit  # noqa: E402
from sheets import Item  # noqa: E402

COLUMNS = {
    'tSdsRptTable': ['RtnsTypeID', 'RptTableCode', 'RtnsTblTypeID', 'RptTableNum', 'RptTableNumName', 'RptTableName',
                     'RptFileName', 'ColCount'],
    'tSdsRptVar': ['RtnsTypeID', 'RptTableNum', 'CRow', 'CCol', 'VarName'],
    'tSdsRptBook': ['RtnsTypeID', 'RtnsPeriod', 'RptTableName'],
    'tSdsItem': Item.FIELDS,
    'tSdsItemEditValue': ['ItemCode', 'CRow', 'CCol', 'RowItemCode', 'CellText', 'IsEdit', 'IsReadOnly',
                          'DefCalcValue', 'DefShowText', 'BackColor', 'FontStyle', 'Align', 'AccDC', 'FromType',
                          'IsDetailAcc'],
    'tSdsItemGrid': ['ItemCode', 'RowNum', 'ColNum', 'HeadHeight', 'RowHeight', 'BorderColor', 'ColWidth', 'HideCols',
                     'MergeCells'],
    'tSdsItemExecSQL': ['ItemCode', 'CRow', 'CCol', 'SQLNum', 'ExecSqlText'],
    'tSdsItemValidRule': ['ItemCode', 'CRow', 'CCol', 'RuleNum', 'ValidRule', 'ValidText'],
    'tSdsEditSaveAction': ['ItemCode', 'ExecOrder', 'ActCode'],
    'tSdsActionList': ['ActCode', 'ActType', 'SQLText'],
    'tSdsMiddleItem': ['MItemCode'],
    'tSdsMItemShowSQL': ['IconItemCode', 'MItemSQLText'],
    'tSdsModule': ['ModuleID', 'ModuleName', 'ModuleType', 'MdlOrder', 'AccCode', 'ModuleDesc', 'DefCheck'],
    'tSdsModuleItem': ['ModuleID', 'ItemCode', 'RefMdlID'],
    'tSdsPermitItem': ['PItemCode', 'PItemTypeID', 'PItemDefValue', 'TipShowText'],
    'tSdsNation': ['NationCode', 'NationName'],
    'tSdsSmallProfitRule': smallprofit.COLUMNS,
    'tSdsCheckRule': checks.Rule.FIELDS,
}


def line_table_rows(t):
    rows = []
    for line, _ in t.lines:
        row = [t.crow(line), line]
        for n, col in enumerate(t.cols, start=1):
            row += [col, -1 if (line, n) in t.calc or (line, n) in t.fixed else 0]
        rows.append(row)
    return rows


def line_table_columns(t):
    cols = ['CRow', 'RptLine']
    for n in range(1, len(t.cols) + 1):
        cols += ['col%d' % n, 'IsCalc%d' % n]
    return cols


def layout():
    """The printed tables for the workbook generator: headings, lines, the cells
    the system writes and the formulas of the cells the form computes."""
    out = {'annual': {'file': reference.ANNUAL_FILE, 'sheets': []},
           'prepayment': {'files': {'2': reference.QUARTER_FILE, '3': reference.MONTH_FILE}, 'sheets': []}}
    vars_ = reference.rpt_vars()
    for code, t in forms.LINE_TABLES.items():
        first_head = t.header - len(t.heads) + 1
        sheet = {
            'sheet': t.sheet, 'code': code, 'table': 'tSdsRtns' + t.rpt, 'title': t.title, 'name': t.name,
            'number': t.numname, 'headerRows': t.header, 'columns': t.ncols(), 'units': t.units,
            'headings': [{'row': first_head + i, 'col': c, 'text': text, 'cols': w, 'rows': h}
                         for i, hr in enumerate(t.heads) for c, text, w, h in hr],
            'sections': [{'firstRow': t.crow(a), 'lastRow': t.crow(b), 'text': s} for a, b, s in t.sections],
            'lines': [],
            'fields': [{'row': r, 'col': c, 'name': n} for rt, s, r, c, n in vars_
                       if (rt == 1 and s == t.sheet and code != 'YJ') or (rt == 2 and code == 'YJ')],
        }
        for line, label in t.lines:
            cells = []
            for n, col in enumerate(t.cols, start=1):
                cell = {'v': n, 'col': col}
                if (line, n) in t.calc:
                    cell['formula'] = t.calc[(line, n)]
                if (line, n) in t.fixed:
                    cell['text'] = t.fixed[(line, n)]
                cells.append(cell)
            sheet['lines'].append({'row': t.crow(line), 'line': line, 'label': label, 'cells': cells})
        (out['prepayment'] if code == 'YJ' else out['annual'])['sheets'].append(sheet)
    for code, s in forms.LIST_SHEETS.items():
        first_head = s['header'] - len(s['heads']) + 1
        sheet = {'sheet': s['sheet'], 'code': code, 'title': s['title'], 'name': s['name'], 'number': s['numname'],
                 'headerRows': s['header'], 'columns': s['ncols'], 'units': '金额单位：元（列至角分）',
                 'headings': [{'row': first_head + i, 'col': c, 'text': text, 'cols': w, 'rows': h}
                              for i, hr in enumerate(s['heads']) for c, text, w, h in hr],
                 'fields': [{'row': r, 'col': c, 'name': n} for rt, sh, r, c, n in vars_
                            if rt == 1 and sh == s['sheet']]}
        if code == '06':
            sheet['blocks'] = [{'text': '直接抵免', 'firstRow': 7, 'rows': 50, 'shown': 4},
                               {'text': '间接抵免', 'firstRow': 57, 'rows': 50, 'shown': 4},
                               {'text': '合计', 'row': 107}]
            sheet['labels'] = forms.FB6_ROWS
        else:
            sheet['blocks'] = [{'text': '被投资企业', 'firstRow': 8, 'rows': 50, 'shown': 1},
                               {'text': '合计', 'row': 58},
                               {'text': '投资损失补充资料', 'headerRow': 60, 'firstRow': 61, 'rows': 5,
                                'totalRow': 66,
                                'headings': [{'col': c, 'text': t} for c, t in s['supplement']]}]
            sheet['labels'] = forms.FB11_SUPPLEMENT
        out['annual']['sheets'].append(sheet)
    out['annual']['sheets'].sort(key=lambda s: s['sheet'])
    return out


def write_csv(path, header, rows):
    buf = io.StringIO()
    w = csv.writer(buf, lineterminator='\n')
    w.writerow(header)
    for r in rows:
        w.writerow(['' if v is None else v for v in r])
    with open(path, 'w', encoding='utf-8', newline='') as f:
        f.write(buf.getvalue())


def settle_tree(cat):
    """An item without children is a leaf; a row item is shown by default when
    its item is (unless a module of its own decides), so that the visibility
    roll-up agrees with the defaults."""
    children = {}
    for it in cat.items:
        children.setdefault(it.parent, []).append(it)
    in_module = {code for m in reference.MODULES for code, _ in m[6]}
    for it in cat.items:
        if it.level > 1 and not children.get(it.code):
            it.last = True
        if it.level == 3 and it.code not in in_module:
            it.show = cat.by_code[it.parent].show


def build():
    cat = annual.build()
    prepay.build(cat, 2)
    prepay.build(cat, 3)
    for i, it in enumerate(cat.items, start=1):
        it.order = i
    settle_tree(cat)
    limits.apply(cat)
    action_rows, save_rows, _ = rules.tables()

    t = {}
    t['tSdsRptTable'] = reference.rpt_tables()
    t['tSdsRptVar'] = reference.rpt_vars()
    t['tSdsRptBook'] = reference.rpt_books()
    t['tSdsItem'] = [it.row() for it in cat.items]
    t['tSdsItemGrid'] = [g.grid_row() for g in cat.grids]
    t['tSdsItemEditValue'] = [r for g in cat.grids for r in g.cell_rows()]
    t['tSdsItemExecSQL'] = [r for g in cat.grids for r in g.rule_rows()]
    t['tSdsItemValidRule'] = [r for g in cat.grids for r in g.check_rows()]
    t['tSdsActionList'] = action_rows
    t['tSdsEditSaveAction'] = save_rows
    t['tSdsMiddleItem'] = [[m] for m in reference.MIDDLE]
    t['tSdsMItemShowSQL'] = [[code, sql] for code, sqls in reference.MSHOW for sql in sqls]
    t['tSdsModule'] = [[m[0], m[1], m[2], m[0], m[3], m[4], -1 if m[5] else 0] for m in reference.MODULES]
    t['tSdsModuleItem'] = [[m[0], code, '' if ref is None else ref] for m in reference.MODULES for code, ref in m[6]]
    t['tSdsPermitItem'] = [list(p) for p in reference.PERMIT]
    t['tSdsNation'] = reference.nations()
    t['tSdsSmallProfitRule'] = smallprofit.RULES
    t['tSdsCheckRule'] = checks.rows(cat)
    lt = {('tSdsRpt' + x.rpt): (line_table_columns(x), line_table_rows(x)) for x in forms.LINE_TABLES.values()}

    # Items named by modules and module defaults agree with the items' defaults.
    for m in reference.MODULES:
        for code, _ in m[6]:
            it = cat.by_code.get(code)
            if it is None:
                raise ValueError('module %d names an unknown item %s' % (m[0], code))
            if not m[3] and it.show != m[5]:
                raise ValueError('item %s shown by default (%s) unlike its module %d' % (code, it.show, m[0]))
    return t, lt


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--out', default=os.path.join(HERE, '..', '..', 'data', 'templates'))
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    t, lt = build()
    for name, rows in t.items():
        write_csv(os.path.join(a.out, name + '.csv'), COLUMNS[name], rows)
    for name, (cols, rows) in lt.items():
        write_csv(os.path.join(a.out, name + '.csv'), cols, rows)
    with open(os.path.join(a.out, 'printed-tables.json'), 'w', encoding='utf-8', newline='\n') as f:
        json.dump(layout(), f, ensure_ascii=False, indent=1)
        f.write('\n')


if __name__ == '__main__':
    main()
