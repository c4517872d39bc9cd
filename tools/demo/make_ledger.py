#!/usr/bin/env python3
"""Writes the demo organisation's ledger (data/demo/DEMO01/tEtl*.csv).

A small manufacturer on the standard chart of accounts, two years (2025 whole, 2026 to November).
Monthly debits and credits of every account are the sums of its voucher lines, and every balance
row carries BegBal + MDebit - MCredit = EndBal (debit-side accounts) or the credit-side mirror, so the
files read like a real export. Deterministic: the same files every run.
"""
import csv
import os
import random

OUT = os.path.join(os.path.dirname(__file__), '..', '..', 'data', 'demo', 'DEMO01')

# code, name, level, standard code, parent, side (D debit-natured, C credit-natured)
ACCOUNTS = [
    ('1001', '现金', 1, '1001', '', 'D'),
    ('1002', '银行存款', 1, '1002', '', 'D'),
    ('1131', '应收账款', 1, '1131', '', 'D'),
    ('1211', '原材料', 1, '1211', '', 'D'),
    ('1243', '库存商品', 1, '1243', '', 'D'),
    ('1501', '固定资产', 1, '1501', '', 'D'),
    ('1502', '累计折旧', 1, '1502', '', 'C'),
    ('2121', '应付账款', 1, '2121', '', 'C'),
    ('2151', '应付工资', 1, '2151', '', 'C'),
    ('2171', '应交税金', 1, '2171', '', 'C'),
    ('3101', '实收资本', 1, '3101', '', 'C'),
    ('3141', '利润分配', 1, '3141', '', 'C'),
    ('5101', '主营业务收入', 1, '5101', '', 'C'),
    ('5102', '其他业务收入', 1, '5102', '', 'C'),
    ('5201', '投资收益', 1, '5201', '', 'C'),
    ('5203', '补贴收入', 1, '5203', '', 'C'),
    ('5301', '营业外收入', 1, '5301', '', 'C'),
    ('5401', '主营业务成本', 1, '5401', '', 'D'),
    ('5402', '主营业务税金及附加', 1, '5402', '', 'D'),
    ('5405', '其他业务支出', 1, '5405', '', 'D'),
    ('5501', '营业费用', 1, '5501', '', 'D'),
    ('550101', '广告费', 2, '5501', '5501', 'D'),
    ('550102', '运输费', 2, '5501', '5501', 'D'),
    ('5502', '管理费用', 1, '5502', '', 'D'),
    ('550201', '工资', 2, '5502', '5502', 'D'),
    ('550202', '职工福利费', 2, '5502', '5502', 'D'),
    ('550203', '职工教育经费', 2, '5502', '5502', 'D'),
    ('550204', '业务招待费', 2, '5502', '5502', 'D'),
    ('550205', '折旧费', 2, '5502', '5502', 'D'),
    ('550206', '办公费', 2, '5502', '5502', 'D'),
    ('5503', '财务费用', 1, '5503', '', 'D'),
    ('550301', '利息支出', 2, '5503', '5503', 'D'),
    ('550302', '手续费', 2, '5503', '5503', 'D'),
    ('5601', '营业外支出', 1, '5601', '', 'D'),
    ('560101', '公益性捐赠', 2, '5601', '5601', 'D'),
    ('560102', '罚款支出', 2, '5601', '5601', 'D'),
]

# Monthly activity of the profit and loss leaves: (account, counter account, low, high) in yuan.
PL = [
    ('5101', '1131', 800000, 1100000),
    ('5102', '1002', 20000, 40000),
    ('5201', '1002', 0, 30000),
    ('5203', '1002', 0, 8000),
    ('5301', '1002', 0, 5000),
    ('5401', '1243', 560000, 760000),
    ('5402', '2171', 6000, 9000),
    ('5405', '1211', 10000, 25000),
    ('550101', '1002', 8000, 20000),
    ('550102', '1002', 5000, 9000),
    ('550201', '2151', 60000, 70000),
    ('550202', '1002', 8000, 11000),
    ('550203', '1002', 1000, 2500),
    ('550204', '1002', 6000, 15000),
    ('550205', '1502', 9000, 9000),
    ('550206', '1001', 2000, 4000),
    ('550301', '1002', 3000, 3000),
    ('550302', '1002', 100, 400),
    ('560101', '1002', 0, 20000),
    ('560102', '1002', 0, 1500),
]

OPENING = {'1001': 12000, '1002': 850000, '1131': 420000, '1211': 300000, '1243': 520000,
           '1501': 2600000, '1502': 640000, '2121': 380000, '2151': 65000, '2171': 42000,
           '3101': 3000000, '3141': 575000}

YEARS = [(2025, 12), (2026, 11)]

DIGESTS = {
    '5101': '销售产品', '5102': '材料销售', '5201': '收到投资分红', '5203': '收到财政补贴',
    '5301': '收到违约金', '5401': '结转销售成本', '5402': '计提税金及附加', '5405': '结转材料成本',
    '550101': '支付广告费', '550102': '支付运输费', '550201': '计提管理人员工资', '550202': '支付职工福利',
    '550203': '支付培训费', '550204': '支付业务招待费', '550205': '计提折旧', '550206': '购买办公用品',
    '550301': '支付借款利息', '550302': '支付银行手续费', '560101': '公益性捐赠', '560102': '支付罚款',
}


def side(code):
    return next(a[5] for a in ACCOUNTS if a[0] == code)


def parent(code):
    return next(a[4] for a in ACCOUNTS if a[0] == code)


def main():
    rnd = random.Random(20251231)
    os.makedirs(OUT, exist_ok=True)
    accounts, balances, vouchers = [], [], []
    vid = 0
    begin = {a[0]: 0 for a in ACCOUNTS}
    for code, amount in OPENING.items():
        begin[code] = amount
    for year, last_month in YEARS:
        for code, name, level, std, par, _ in ACCOUNTS:
            accounts.append([year, code, name, level, std, par])
        for month in range(1, last_month + 1):
            debit = {a[0]: 0 for a in ACCOUNTS}
            credit = {a[0]: 0 for a in ACCOUNTS}
            num = 0
            for leaf, counter, low, high in PL:
                amount = round(rnd.uniform(low, high), 2) if high > 0 else 0
                if amount == 0:
                    continue
                num += 1
                day = min(28, 3 + num)
                date = f'{year}-{month:02d}-{day:02d}'
                income = side(leaf) == 'C'
                # the leaf's line, then the counter line
                for acc, d, c in ((leaf, 0 if income else amount, amount if income else 0),
                                  (counter, amount if income else 0, 0 if income else amount)):
                    vid += 1
                    vouchers.append([vid, year, month, acc, date, '记', f'{num:03d}', DIGESTS[leaf],
                                     f'{d:.2f}', f'{c:.2f}'])
                    for a in (acc, parent(acc)):
                        if a:
                            debit[a] += d
                            credit[a] += c
            # profit and loss balances stay cumulative within the year, as many small ledgers keep them
            for code, _, _, _, _, s in ACCOUNTS:
                d, c = round(debit[code], 2), round(credit[code], 2)
                beg = round(begin[code], 2)
                end = round(beg + d - c if s == 'D' else beg + c - d, 2)
                balances.append([year, month, code, f'{beg:.2f}', f'{d:.2f}', f'{c:.2f}', f'{end:.2f}'])
                begin[code] = end
        # a new year starts the profit and loss accounts from zero
        for code in begin:
            if code.startswith('5'):
                begin[code] = 0
    with open(os.path.join(OUT, 'tEtlAccount.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f, lineterminator='\n')
        w.writerow(['AccYear', 'AccCode', 'AccName', 'AccLevel', 'AccCodeStd', 'PreAccCode'])
        w.writerows(accounts)
    with open(os.path.join(OUT, 'tEtlBalance.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f, lineterminator='\n')
        w.writerow(['AccYear', 'AccMonth', 'AccCode', 'BegBal', 'MDebit', 'MCredit', 'EndBal'])
        w.writerows(balances)
    with open(os.path.join(OUT, 'tEtlVoucher.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f, lineterminator='\n')
        w.writerow(['ID', 'AccYear', 'AccMonth', 'AccCode', 'VouchDate', 'VouchType', 'VouchNum', 'Digest',
                    'MoneyDebit', 'MoneyCredit'])
        w.writerows(vouchers)


if __name__ == '__main__':
    main()
