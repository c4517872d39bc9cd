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

# Countries and regions of GB/T 2659 (ISO 3166-1), all 249, in the standard's order
# (by English short name): numeric code and Chinese short name.
NATIONS = """
004|阿富汗
248|奥兰群岛
008|阿尔巴尼亚
012|阿尔及利亚
016|美属萨摩亚
020|安道尔
024|安哥拉
660|安圭拉
010|南极洲
028|安提瓜和巴布达
032|阿根廷
051|亚美尼亚
533|阿鲁巴
036|澳大利亚
040|奥地利
031|阿塞拜疆
044|巴哈马
048|巴林
050|孟加拉国
052|巴巴多斯
112|白俄罗斯
056|比利时
084|伯利兹
204|贝宁
060|百慕大
064|不丹
068|玻利维亚
535|荷兰加勒比区
070|波黑
072|博茨瓦纳
074|布韦岛
076|巴西
086|英属印度洋领地
096|文莱
100|保加利亚
854|布基纳法索
108|布隆迪
132|佛得角
116|柬埔寨
120|喀麦隆
124|加拿大
136|开曼群岛
140|中非
148|乍得
152|智利
156|中国
162|圣诞岛
166|科科斯（基林）群岛
170|哥伦比亚
174|科摩罗
178|刚果（布）
180|刚果（金）
184|库克群岛
188|哥斯达黎加
384|科特迪瓦
191|克罗地亚
192|古巴
531|库拉索
196|塞浦路斯
203|捷克
208|丹麦
262|吉布提
212|多米尼克
214|多米尼加
218|厄瓜多尔
818|埃及
222|萨尔瓦多
226|赤道几内亚
232|厄立特里亚
233|爱沙尼亚
748|斯威士兰
231|埃塞俄比亚
238|福克兰群岛（马尔维纳斯）
234|法罗群岛
242|斐济
246|芬兰
250|法国
254|法属圭亚那
258|法属波利尼西亚
260|法属南部领地
266|加蓬
270|冈比亚
268|格鲁吉亚
276|德国
288|加纳
292|直布罗陀
300|希腊
304|格陵兰
308|格林纳达
312|瓜德罗普
316|关岛
320|危地马拉
831|根西岛
324|几内亚
624|几内亚比绍
328|圭亚那
332|海地
334|赫德岛和麦克唐纳岛
336|梵蒂冈
340|洪都拉斯
344|中国香港
348|匈牙利
352|冰岛
356|印度
360|印度尼西亚
364|伊朗
368|伊拉克
372|爱尔兰
833|马恩岛
376|以色列
380|意大利
388|牙买加
392|日本
832|泽西岛
400|约旦
398|哈萨克斯坦
404|肯尼亚
296|基里巴斯
408|朝鲜
410|韩国
414|科威特
417|吉尔吉斯斯坦
418|老挝
428|拉脱维亚
422|黎巴嫩
426|莱索托
430|利比里亚
434|利比亚
438|列支敦士登
440|立陶宛
442|卢森堡
446|中国澳门
450|马达加斯加
454|马拉维
458|马来西亚
462|马尔代夫
466|马里
470|马耳他
584|马绍尔群岛
474|马提尼克
478|毛里塔尼亚
480|毛里求斯
175|马约特
484|墨西哥
583|密克罗尼西亚联邦
498|摩尔多瓦
492|摩纳哥
496|蒙古
499|黑山
500|蒙特塞拉特
504|摩洛哥
508|莫桑比克
104|缅甸
516|纳米比亚
520|瑙鲁
524|尼泊尔
528|荷兰
540|新喀里多尼亚
554|新西兰
558|尼加拉瓜
562|尼日尔
566|尼日利亚
570|纽埃
574|诺福克岛
807|北马其顿
580|北马里亚纳
578|挪威
512|阿曼
586|巴基斯坦
585|帕劳
275|巴勒斯坦
591|巴拿马
598|巴布亚新几内亚
600|巴拉圭
604|秘鲁
608|菲律宾
612|皮特凯恩
616|波兰
620|葡萄牙
630|波多黎各
634|卡塔尔
638|留尼汪
642|罗马尼亚
643|俄罗斯
646|卢旺达
652|圣巴泰勒米
654|圣赫勒拿
659|圣基茨和尼维斯
662|圣卢西亚
663|法属圣马丁
666|圣皮埃尔和密克隆
670|圣文森特和格林纳丁斯
882|萨摩亚
674|圣马力诺
678|圣多美和普林西比
682|沙特阿拉伯
686|塞内加尔
688|塞尔维亚
690|塞舌尔
694|塞拉利昂
702|新加坡
534|荷属圣马丁
703|斯洛伐克
705|斯洛文尼亚
090|所罗门群岛
706|索马里
710|南非
239|南乔治亚岛和南桑德韦奇岛
728|南苏丹
724|西班牙
144|斯里兰卡
729|苏丹
740|苏里南
744|斯瓦尔巴岛和扬马延岛
752|瑞典
756|瑞士
760|叙利亚
158|中国台湾
762|塔吉克斯坦
834|坦桑尼亚
764|泰国
626|东帝汶
768|多哥
772|托克劳
776|汤加
780|特立尼达和多巴哥
788|突尼斯
792|土耳其
795|土库曼斯坦
796|特克斯和凯科斯群岛
798|图瓦卢
800|乌干达
804|乌克兰
784|阿联酋
826|英国
840|美国
581|美国本土外小岛屿
858|乌拉圭
860|乌兹别克斯坦
548|瓦努阿图
862|委内瑞拉
704|越南
092|英属维尔京群岛
850|美属维尔京群岛
876|瓦利斯和富图纳
732|西撒哈拉
887|也门
894|赞比亚
716|津巴布韦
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
