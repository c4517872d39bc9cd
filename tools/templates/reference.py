"""Reference tables: permit items (tax standards), countries and regions, tax
modules, middle items, the navigator's figures, printed tables, report books and
the header fields of the printed tables."""
from forms import LINE_TABLES, LIST_SHEETS

PERMIT = [
    # code, type (1 = shown in the tax standard dialog), default, tip
    ('101', 1, '0.14', '职工福利费支出不超过工资薪金总额14%的部分准予扣除。'),
    ('102', 1, '0.025', '职工教育经费支出不超过工资薪金总额2.5%的部分准予扣除，超过部分准予结转以后年度扣除。'),
    ('103', 1, '0.02', '拨缴的工会经费不超过工资薪金总额2%的部分准予扣除。'),
    ('104', 1, '0.05', '补充医疗保险费不超过职工工资总额5%的部分准予扣除。'),
    ('105', 1, '0.05', '补充养老保险费不超过职工工资总额5%的部分准予扣除。'),
    ('106', 1, '0.15', '广告费和业务宣传费不超过当年销售（营业）收入15%的部分准予扣除，超过部分准予结转以后年度扣除；'
                       '特殊行业按规定比例填写。'),
    ('107', 1, '0.005', '业务招待费按发生额的60%扣除，但最高不得超过当年销售（营业）收入的5‰。'),
    ('108', 1, '0.12', '公益性捐赠支出在年度利润总额12%以内的部分准予扣除。'),
    ('109', 2, '0.6', '业务招待费按发生额扣除的比例。'),
    ('201', 2, '0.25', '企业所得税的基本税率。'),
    ('202', 2, '0.2', '符合条件的小型微利企业适用的税率。'),
    ('203', 2, '0.15', '国家需要重点扶持的高新技术企业适用的税率。'),
]

# Countries and regions (numeric codes of GB/T 2659), without the mainland.
NATIONS = """
344|中国香港
446|中国澳门
158|中国台湾
840|美国
392|日本
410|韩国
408|朝鲜
702|新加坡
458|马来西亚
764|泰国
360|印度尼西亚
608|菲律宾
704|越南
418|老挝
116|柬埔寨
104|缅甸
096|文莱
356|印度
586|巴基斯坦
050|孟加拉国
144|斯里兰卡
524|尼泊尔
064|不丹
462|马尔代夫
004|阿富汗
496|蒙古
398|哈萨克斯坦
417|吉尔吉斯斯坦
762|塔吉克斯坦
860|乌兹别克斯坦
795|土库曼斯坦
364|伊朗
368|伊拉克
760|叙利亚
400|约旦
422|黎巴嫩
376|以色列
682|沙特阿拉伯
784|阿拉伯联合酋长国
634|卡塔尔
414|科威特
048|巴林
512|阿曼
887|也门
792|土耳其
051|亚美尼亚
031|阿塞拜疆
268|格鲁吉亚
196|塞浦路斯
826|英国
372|爱尔兰
250|法国
276|德国
528|荷兰
056|比利时
442|卢森堡
756|瑞士
438|列支敦士登
040|奥地利
380|意大利
724|西班牙
620|葡萄牙
300|希腊
470|马耳他
492|摩纳哥
020|安道尔
208|丹麦
752|瑞典
578|挪威
246|芬兰
352|冰岛
233|爱沙尼亚
428|拉脱维亚
440|立陶宛
616|波兰
203|捷克
703|斯洛伐克
348|匈牙利
642|罗马尼亚
100|保加利亚
705|斯洛文尼亚
191|克罗地亚
688|塞尔维亚
008|阿尔巴尼亚
643|俄罗斯
804|乌克兰
112|白俄罗斯
498|摩尔多瓦
124|加拿大
484|墨西哥
192|古巴
388|牙买加
591|巴拿马
188|哥斯达黎加
320|危地马拉
340|洪都拉斯
558|尼加拉瓜
222|萨尔瓦多
214|多米尼加
332|海地
044|巴哈马
052|巴巴多斯
084|伯利兹
060|百慕大
136|开曼群岛
092|英属维尔京群岛
076|巴西
032|阿根廷
152|智利
604|秘鲁
170|哥伦比亚
862|委内瑞拉
218|厄瓜多尔
068|玻利维亚
600|巴拉圭
858|乌拉圭
328|圭亚那
740|苏里南
036|澳大利亚
554|新西兰
598|巴布亚新几内亚
242|斐济
882|萨摩亚
584|马绍尔群岛
818|埃及
434|利比亚
788|突尼斯
012|阿尔及利亚
504|摩洛哥
729|苏丹
231|埃塞俄比亚
404|肯尼亚
834|坦桑尼亚
800|乌干达
646|卢旺达
566|尼日利亚
288|加纳
384|科特迪瓦
686|塞内加尔
120|喀麦隆
180|刚果（金）
178|刚果（布）
266|加蓬
024|安哥拉
894|赞比亚
716|津巴布韦
508|莫桑比克
454|马拉维
516|纳米比亚
072|博茨瓦纳
710|南非
450|马达加斯加
480|毛里求斯
690|塞舌尔
"""


def nations():
    out = []
    for raw in NATIONS.strip().splitlines():
        code, name = raw.split('|')
        out.append((code, name))
    return out


# Tax modules: id, name, type (1 common, 2 other, 3 ledger accounts), ledger code, description, default,
# items [(item code, referenced module)].
MODULES = [
    (1, '主表数据', 1, '', '营业税金及附加、资产减值损失、公允价值变动收益、投资收益和本年已预缴的所得税额。', True,
     [('00-201', None), ('00-202', None)]),
    (2, '期间费用', 1, '', '销售（营业）费用、管理费用和财务费用。', True, [('02-205', None)]),
    (3, '纳税调整项目', 1, '', '收入类、扣除类、资产类、准备金及其他纳税调整项目。', True,
     [('03-201', None), ('03-202', None), ('03-203', None), ('03-204', None)]),
    (4, '弥补以前年度亏损', 1, '', '前五个年度发生的亏损在本年度的弥补。', True, [('04-201', None)]),
    (5, '广告费和业务宣传费', 1, '', '广告费和业务宣传费的扣除限额及跨年度结转。', True, [('08-201', None)]),
    (6, '资产折旧、摊销', 1, '', '固定资产、生产性生物资产、长期待摊费用和无形资产的折旧、摊销及其纳税调整。', True,
     [('09-201', None)]),
    (7, '视同销售', 2, '', '非货币性交易及将货物、财产、劳务用于捐赠、赞助、职工福利等视同销售的收入和成本。', False,
     [('01-203', None), ('02-203', None)]),
    (8, '免税、减计收入及加计扣除', 2, '', '国债利息、股息红利等免税收入，综合利用资源的减计收入，研究开发费用等加计扣除。',
     False, [('05-201', None), ('05-202', None), ('05-203', None)]),
    (9, '减免所得额', 2, '', '农林牧渔业、公共基础设施、环境保护节能节水、技术转让等项目的减免所得。', False,
     [('05-204', None)]),
    (10, '减免所得税', 1, '', '小型微利企业、高新技术企业、民族自治地方、过渡期优惠等减免的所得税额。', True,
     [('05-205', None)]),
    (11, '境外所得税抵免', 2, '', '来源于中国境外的所得及已在境外缴纳的所得税额的抵免。', False, [('06-201', None)]),
    (12, '以前年度多缴欠缴税额', 2, '', '以前年度多缴在本年抵减、应缴未缴在本年入库的所得税额。', False,
     [('00-203', None)]),
    (13, '其他资产减值准备', 2, '', '消耗性生物资产、持有至到期投资、可供出售金融资产、投资性房地产、生产性生物资产、商誉、'
                               '贷款损失、矿区权益等减值准备。', False,
     [('10-201-3003', None), ('10-201-3004', None), ('10-201-3005', None), ('10-201-3008', None),
      ('10-201-3011', None), ('10-201-3013', None), ('10-201-3014', None), ('10-201-3015', None),
      ('10-201-3016', None)]),
    (14, '主营业务收入', 3, '5101', '账簿中有主营业务收入的发生额。', True, [('01-201', None)]),
    (15, '其他业务收入', 3, '5102', '账簿中有其他业务收入的发生额。', True, [('01-202', None)]),
    (16, '营业外收入', 3, '5301', '账簿中有营业外收入的发生额。', True, [('01-204', None)]),
    (17, '主营业务成本', 3, '5401', '账簿中有主营业务成本的发生额。', True, [('02-201', None)]),
    (18, '其他业务支出', 3, '5405', '账簿中有其他业务支出的发生额（与其他业务收入一并使用）。', True, [('02-202', 15)]),
    (19, '营业外支出', 3, '5601', '账簿中有营业外支出的发生额。', True, [('02-204', None)]),
    (20, '投资收益', 3, '5201', '账簿中有投资收益的发生额。', True, [('00-201-3004', None)]),
    (21, '长期股权投资', 3, '1401', '账簿中有长期股权投资（与投资收益一并使用）。', True,
     [('11-201', 20), ('11-202', 20)]),
    (22, '坏账准备', 3, '1141', '账簿中有坏账准备的余额或发生额。', True, [('10-201-3001', None)]),
    (23, '存货跌价准备', 3, '1281', '账簿中有存货跌价准备的余额或发生额。', True, [('10-201-3002', None)]),
    (24, '短期投资跌价准备', 3, '1102', '账簿中有短期投资跌价准备的余额或发生额。', True, [('10-201-3006', None)]),
    (25, '长期投资减值准备', 3, '1421', '账簿中有长期投资减值准备的余额或发生额。', True, [('10-201-3007', None)]),
    (26, '固定资产减值准备', 3, '1505', '账簿中有固定资产减值准备的余额或发生额。', True, [('10-201-3009', None)]),
    (27, '在建工程减值准备', 3, '1605', '账簿中有在建工程减值准备的余额或发生额。', True, [('10-201-3010', None)]),
    (28, '无形资产减值准备', 3, '1805', '账簿中有无形资产减值准备的余额或发生额。', True, [('10-201-3012', None)]),
    (29, '创业投资抵扣及设备投资抵免', 2, '', '创业投资企业抵扣应纳税所得额，购置环境保护、节能节水、安全生产专用设备的投资额抵免。',
     False, [('05-206', None), ('05-207', None)]),
]

# Middle items: those the built-in calculations name, and 1103 (the sum of the equity-method
# adjustments of schedule 11, column 5, which schedule 3 line 6 takes).
MIDDLE = ['101', '102', '103', '201', '202', '203', '303', '304', '305', '306', '307', '501', '503', '504', '505',
          '507', '601', '602', '603', '604', '801', '802', '901', '902', '903', '904', '905', '906', '1001', '1101',
          '1102', '1103']


def _v(tab, line, n=1):
    t = LINE_TABLES[tab]
    return ("select v%d as MValue from tSdsRtns%s where RtnsID=@RtnsID and CRow=%d"
            % (n, t.rpt, t.crow(line)))


def _m(code):
    return "select MAmount as MValue from tSdsRtnsMItem where RtnsID=@RtnsID and MItemCode='%s'" % code


# The value shown for a done item of the annual navigator; schedule-3 items show an increase and a decrease.
MSHOW = [
    ('00-201', [_v('00', 13)]),
    ('00-202', [_v('00', 34)]),
    ('00-203', [_v('00', 41)]),
    ('01-201', [_v('01', 3)]),
    ('01-202', [_v('01', 8)]),
    ('01-203', [_v('01', 13)]),
    ('01-204', [_v('01', 17)]),
    ('02-201', [_v('02', 2)]),
    ('02-202', [_v('02', 7)]),
    ('02-203', [_v('02', 12)]),
    ('02-204', [_v('02', 16)]),
    ('02-205', [_v('02', 25)]),
    ('03-201', [_v('03', 1, 3), _v('03', 1, 4)]),
    ('03-202', [_v('03', 20, 3), _v('03', 20, 4)]),
    ('03-203', [_v('03', 41, 3), _v('03', 41, 4)]),
    ('03-204', ["select sum(v3) as MValue from tSdsRtnsFB3 where RtnsID=@RtnsID and CRow>=56 and CRow<=59",
                "select sum(v4) as MValue from tSdsRtnsFB3 where RtnsID=@RtnsID and CRow>=56 and CRow<=59"]),
    ('04-201', [_v('04', 6, 10)]),
    ('05-201', [_v('05', 1)]),
    ('05-202', [_v('05', 6)]),
    ('05-203', [_v('05', 9)]),
    ('05-204', [_v('05', 14)]),
    ('05-205', [_v('05', 33)]),
    ('05-206', [_v('05', 39)]),
    ('05-207', [_v('05', 40)]),
    ('06-201', [_v('00', 32)]),
    ('08-201', [_v('08', 7)]),
    ('09-201', [_v('09', 18, 7)]),
    ('10-201', [_v('10', 17, 5)]),
    ('11-201', ["select sum(AccTaxGainDiffer+AccTaxLossDiffer) as MValue from tSdsRtnsFB11 where RtnsID=@RtnsID"]),
    ('11-202', ["select sum(ThisCoverAmount) as MValue from tSdsRtnsFB11BCZL where RtnsID=@RtnsID"]),
]

ANNUAL_FILE = 'SdsNdsb2008.xlsx'
QUARTER_FILE = 'SdsYjjd2015.xlsx'
MONTH_FILE = 'SdsYjyd2015.xlsx'
QUARTERS = ['第一季度', '第二季度', '第三季度', '第四季度']


def rpt_tables():
    rows = []
    tabs = dict(LINE_TABLES)
    sheets = []
    for code, t in tabs.items():
        if code != 'YJ':
            sheets.append((t.sheet, code, t.name, t.numname, t.ncols()))
    for code, s in LIST_SHEETS.items():
        sheets.append((s['sheet'], code, s['name'], s['numname'], s['ncols']))
    for sheet, code, name, numname, ncols in sorted(sheets):
        rows.append([1, code, 1, sheet, numname, name, ANNUAL_FILE, ncols])
    yj = tabs['YJ']
    for p in range(1, 5):
        rows.append([2, 'YJ', 1, p, '', '%s预缴申报表' % QUARTERS[p - 1], QUARTER_FILE, yj.ncols()])
    for p in range(1, 13):
        rows.append([3, 'YJ', 1, p, '', '%d月份预缴申报表' % p, MONTH_FILE, yj.ncols()])
    return rows


def rpt_books():
    rows = [[1, 0, '企业所得税年度纳税申报表']]
    rows += [[2, p, '%s企业所得税预缴纳税申报表' % QUARTERS[p - 1]] for p in range(1, 5)]
    rows += [[3, p, '%d月份企业所得税预缴纳税申报表' % p] for p in range(1, 13)]
    return rows


def header_fields(ncols, header, heads, last_row):
    """Where the header fields go on a printed sheet: the period on row 2, the
    taxpayer's name and number on row 3 (the number on row 4 when there is room
    above the headings), the filing date two rows below the last line."""
    free = header - heads      # rows above the column headings
    fields = [(2, 1, 'SQ'), (3, 1, 'NSRMC')]
    if free >= 4:
        fields.append((4, 1, 'NSRSBH'))
    else:
        fields.append((3, max(3, ncols - 2 if ncols > 4 else ncols), 'NSRSBH'))
    fields.append((last_row + 2, 1, 'TBSJ'))
    return fields


def rpt_vars():
    rows = []
    for code, t in LINE_TABLES.items():
        last = t.crow(t.lines[-1][0])
        for r, c, name in header_fields(t.ncols(), t.header, len(t.heads), last):
            if code == 'YJ':
                if name == 'TBSJ':
                    continue
                for rt in (2, 3):
                    rows.append([rt, 1, r, c, name])
            else:
                rows.append([1, t.sheet, r, c, name])
    # the list sheets: schedule 6 ends with the indirect block (rows 57..106) and its total,
    # schedule 11 with the loss supplement (rows 61..66)
    for code, s in LIST_SHEETS.items():
        last = 107 if code == '06' else 66
        for r, c, name in header_fields(s['ncols'], s['header'], 3, last):
            rows.append([1, s['sheet'], r, c, name])
    rows.sort(key=lambda x: (x[0], x[1], x[2], x[3]))
    return rows
