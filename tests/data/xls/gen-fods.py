# Writes the flat-XML spreadsheet sources of the workbook fixtures (run by make-fixtures.sh).
import base64, struct, zlib, sys, os

def png2x2():
    raw = b''.join(b'\x00' + bytes([200, 30, 30] * 2) for _ in range(2))
    def chunk(t, d):
        c = struct.pack('>I', len(d)) + t + d
        return c + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 2, 2, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))

def esc(s):
    return s.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;').replace('"', '&quot;')

def s(text, style=None, extra=''):
    st = f' table:style-name="{style}"' if style else ''
    return f'<table:table-cell office:value-type="string"{st}{extra}><text:p>{esc(text)}</text:p></table:table-cell>'

def n(value, style=None):
    st = f' table:style-name="{style}"' if style else ''
    return f'<table:table-cell office:value-type="float" office:value="{value}"{st}><text:p>{value}</text:p></table:table-cell>'

def f(formula, style=None, extra=''):
    st = f' table:style-name="{style}"' if style else ''
    return f'<table:table-cell table:formula="of:={esc(formula)}" office:value-type="float" office:value="0"{st}{extra}><text:p>0</text:p></table:table-cell>'

E = '<table:table-cell/>'

def row(cells, style='ro1'):
    return f'<table:table-row table:style-name="{style}">' + ''.join(cells) + '</table:table-row>'

HEAD = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:styles>
 <style:style style:name="Default" style:family="table-cell"/>
 <style:style style:name="Mare" style:family="table-cell" style:parent-style-name="Default">
  <style:text-properties fo:font-weight="bold" fo:color="#c00000"/>
 </style:style>
</office:styles>
<office:automatic-styles>
 <number:date-style style:name="N1"><number:day number:style="long"/><number:text>.</number:text><number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/></number:date-style>
 <style:style style:name="ro1" style:family="table-row"><style:table-row-properties style:row-height="0.45cm" fo:break-before="auto"/></style:style>
 <style:style style:name="ro2" style:family="table-row"><style:table-row-properties style:row-height="0.45cm" fo:break-before="page"/></style:style>
 <style:style style:name="ceB" style:family="table-cell" style:parent-style-name="Default"><style:text-properties fo:font-weight="bold"/></style:style>
 <style:style style:name="ceD" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N1"/>
 <style:style style:name="ceC" style:family="table-cell" style:parent-style-name="Default">
  <style:table-cell-properties fo:background-color="#ffff99"/>
  <style:map style:condition="cell-content()&gt;1000" style:apply-style-name="Mare" style:base-cell-address="Stat.D11"/>
 </style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
'''

def stat_sheet():
    img = base64.b64encode(png2x2()).decode()
    pic = ('<draw:frame draw:z-index="0" draw:name="Sigla" svg:width="1cm" svg:height="0.8cm" svg:x="0.1cm" svg:y="0.05cm"'
           ' table:end-cell-address="Stat.B14" table:end-x="0.5cm" table:end-y="0.2cm">'
           f'<draw:image><office:binary-data>{img}</office:binary-data><text:p/></draw:image></draw:frame>')
    rows = []
    rows.append(row([s('PRIMARIA [UAT]', 'ceB', ' table:number-columns-spanned="7" table:number-rows-spanned="1"')]
                    + ['<table:covered-table-cell/>'] * 6 + [E, n(1), f('[.H1]+1')]))
    rows.append(row([s('Judetul: [JUDET]'), E, E, E, E, E, E, n(2), f('[.H2]+1')]))
    rows.append(row([s('[judet]'), E, E, E, E, E, E, n(3), f('[.H3]+1')]))
    rows.append(row([s('#Luna'), s('Luna [LUNA] anul [LUNA]'), E, E, E, E, E, n(4), f('[.H4]+1')]))
    rows.append(row([E, E, E, n(100), E, E, E, n(5), f('[.H5]+1')]))
    rows.append(row([]))
    rows.append(row([]))
    rows.append(row([s('STAT DE PLATA', 'ceB', ' table:number-columns-spanned="3" table:number-rows-spanned="1"'),
                     '<table:covered-table-cell/>', '<table:covered-table-cell/>']))
    rows.append(row([s('Nr.'), s('Titular'), s('CNP'), s('Cuantum'), s('Data'), s('Dublu')]))
    rows.append(row([s('crt.'), E, E, n(0), E, n(0)]))
    rows.append(row([s('%NRCRT'), s('#TITULAR'), s('#CNP', None, ' table:content-validation-name="val1"'),
                     s('#CUANTUM', 'ceC'), s('#DATADISP', 'ceD'), f('[.D11]*2'), s('#DBF')]))
    rows.append(row([s('TOTAL GENERAL'), E, E, f('SUM([.D10:.D11])'), E, f('SUM([.F10:.F11])'), E, f('[$Rezumat.B1]')]))
    rows.append(row([s('Verificare'), E, E, f('[.$D$12]'), f('COUNT([.E10:.E11])')]))
    rows.append(row([f'<table:table-cell>{pic}</table:table-cell>']))
    rows.append(row([s('Pagina noua')], 'ro2'))
    for k in range(1, 6):
        rows.append(row([n(k), f(f'[.A{15 + k}]*10')]))
    note = ('<office:annotation><dc:date>2024-01-01T00:00:00</dc:date><text:p>Semneaza primarul</text:p></office:annotation>')
    rows.append(row([f'<table:table-cell office:value-type="string">{note}<text:p>Primar,</text:p></table:table-cell>',
                     '<table:table-cell office:value-type="string"><text:p><text:a xlink:href="https://example.org/">legatura</text:a></text:p></table:table-cell>']))
    return ('<table:table table:name="Stat" table:print-ranges="Stat.A1:Stat.I21">'
            '<table:table-column table:number-columns-repeated="9"/>' + ''.join(rows) + '</table:table>')

CHART = ('<draw:frame svg:width="8cm" svg:height="5cm" svg:x="0cm" svg:y="0cm" table:end-cell-address="Rezumat.F20">'
         '<draw:object draw:notify-on-update-of-ranges="Stat.D10:Stat.D11"><office:document office:version="1.2"'
         ' office:mimetype="application/vnd.oasis.opendocument.chart"><office:body><office:chart>'
         '<chart:chart chart:class="chart:bar" svg:width="8cm" svg:height="5cm">'
         '<chart:plot-area table:cell-range-address="Stat.D10:Stat.D11">'
         '<chart:axis chart:dimension="x" chart:name="primary-x"/><chart:axis chart:dimension="y" chart:name="primary-y"/>'
         '<chart:series chart:values-cell-range-address="Stat.D10:Stat.D11" chart:class="chart:bar">'
         '<chart:data-point chart:repeated="2"/></chart:series></chart:plot-area>'
         '</chart:chart></office:chart></office:body></office:document></draw:object></draw:frame>')


def rezumat_sheet():
    rows = [
        row([f('[$Stat.D12]'), n(7)]),
        row([f('[$Stat.$D$5]')]),
        row([f('SUM([$Stat.D10:.D11])')]),
        row([f('SUM(Cuantumuri)')]),
        row([f('SUM([$Stat.D1:.D65536])')]),
        row([f('[$Stat.D11]')]),
        row([f'<table:table-cell>{CHART}</table:table-cell>']),
    ]
    return ('<table:table table:name="Rezumat"><table:table-column table:number-columns-repeated="2"/>'
            + ''.join(rows) + '</table:table>')

def texte_sheet():
    rows = []
    for k in range(700):
        t = f'Beneficiar numarul {k:04d} din lista de control'
        if k % 50 == 7:
            t = f'Țară și județ ăâî {k:04d} – text cu diacritice lungi pentru tabelă'
        rows.append(row([s(t)]))
    return '<table:table table:name="Texte"><table:table-column/>' + ''.join(rows) + '</table:table>'

TAIL = '''<table:content-validations>
 <table:content-validation table:name="val1" table:condition="of:cell-content-text-length()&lt;=13" table:allow-empty-cell="true" table:base-cell-address="Stat.C11"/>
</table:content-validations>
''' 

def stat_doc():
    return (HEAD + TAIL.replace('</table:content-validations>\n', '</table:content-validations>\n')
            + stat_sheet() + rezumat_sheet() + texte_sheet()
            + '<table:named-expressions><table:named-range table:name="Cuantumuri" table:base-cell-address="$Stat.$A$1"'
              ' table:cell-range-address="$Stat.$D$10:.$D$11"/></table:named-expressions>'
            + '</office:spreadsheet></office:body></office:document>\n')

def three_sheets_doc():
    body = ''
    for name in ('Unu', 'Doi', 'Trei'):
        body += (f'<table:table table:name="{name}" table:print-ranges="{name}.A1:{name}.C3"><table:table-column table:number-columns-repeated="3"/>'
                 + row([s(f'Foaia {name} [BANCA]'), n(1)]) + row([s('#X'), s('#DBF')]) + row([s('Total'), f('SUM([.B1:.B2])')])
                 + '</table:table>')
    return HEAD + body + '</office:spreadsheet></office:body></office:document>\n'

def bench_doc():
    marks = ['%NRCRT', '#TITULAR', '#CNP', '#NRDISP', '#DATADISP', '#ADRESA', '#LOCALIT', '#CUANTUM',
             '#NR_LUNI', '#TOTAL', '#SUMAG', '#SUMAE', '#DBF']
    heads = ['Nr.', 'Titular', 'CNP', 'Dispozitie', 'Data', 'Adresa', 'Localitate', 'Cuantum', 'Luni',
             'Total', 'Supl. gaz', 'Supl. energie']
    rows = [row([s('#Judet')]), row([s('#Primaria')]), row([s('#Luna')]), row([]), row([]), row([]), row([]),
            row([s('STAT DE PLATA')]), row([s(h, 'ceB') for h in heads]), row([s('crt.')]),
            row([s(m, 'ceD' if m == '#DATADISP' else None) for m in marks]),
            row([s('TOTAL GENERAL'), E, E, E, E, E, E, f('SUM([.H10:.H11])'), E, f('SUM([.J10:.J11])'),
                 f('SUM([.K10:.K11])'), f('SUM([.L10:.L11])')]),
            row([]), row([s('#P1'), E, E, E, E, s('#C1')]), row([s('#PRIMAR'), E, E, E, E, s('#C2')])]
    return (HEAD + '<table:table table:name="Cumulat" table:print-ranges="Cumulat.A1:Cumulat.L15">'
            '<table:table-column table:number-columns-repeated="13"/>' + ''.join(rows) + '</table:table>'
            + '</office:spreadsheet></office:body></office:document>\n')

def chart_doc():
    # A sheet whose chart draws the sheet's own amounts: a copy of the sheet draws the copy's.
    chart = CHART.replace('Rezumat.F20', 'Grafic.F20').replace('Stat.D10:Stat.D11', 'Grafic.A1:Grafic.A3')
    rows = [row([n(10)]), row([n(20)]), row([n(30)]), row([f('SUM([.A1:.A3])')]),
            row([f'<table:table-cell>{chart}</table:table-cell>'])]
    return (HEAD + '<table:table table:name="Grafic"><table:table-column table:number-columns-repeated="2"/>'
            + ''.join(rows) + '</table:table>' + '</office:spreadsheet></office:body></office:document>\n')

out = sys.argv[1] if len(sys.argv) > 1 else '.'
open(os.path.join(out, 'chart-sheet.fods'), 'w', encoding='utf-8').write(chart_doc())
open(os.path.join(out, 'bench-stat.fods'), 'w', encoding='utf-8').write(bench_doc())
open(os.path.join(out, 'stat-template.fods'), 'w', encoding='utf-8').write(stat_doc())
open(os.path.join(out, 'three-sheets.fods'), 'w', encoding='utf-8').write(three_sheets_doc())
