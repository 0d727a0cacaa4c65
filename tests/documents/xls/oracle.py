# Outside readers for the workbook tests (xlrd, Gnumeric's ssconvert), answering in JSON.
# xlrd gives values, merges, formats and names; ssconvert gives formula texts and recalculated values.
# xlsxxml reads an .xlsx's own XML (cell types, looks, merges, widths, heights); shown gives Gnumeric's displayed
# texts; model lets ssconvert write an .xlsx template from a file it reads.
import csv, glob, gzip, json, os, re, subprocess, sys, tempfile

def dump_xlrd(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    out = {'sheets': [], 'names': []}
    for sh in book.sheets():
        cells, formats = [], {}
        for r in range(sh.nrows):
            row = []
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                v = cell.value
                row.append([cell.ctype, v if cell.ctype != xlrd.XL_CELL_ERROR else int(v)])
                xf = book.xf_list[cell.xf_index]
                fmt = book.format_map[xf.format_key].format_str
                if fmt != 'General':
                    formats[f'{r},{c}'] = fmt
            cells.append(row)
        out['sheets'].append({'name': sh.name, 'nrows': sh.nrows, 'ncols': sh.ncols, 'cells': cells,
                              'merged': sorted(list(m) for m in sh.merged_cells), 'formats': formats})
    for nm in book.name_obj_list:
        area = None
        if nm.result is not None and nm.result.kind == xlrd.oREF:
            area = [list(x.coords) for x in nm.result.value]
        out['names'].append({'name': nm.name, 'scope': nm.scope, 'area': area})
    return out

def ods_formulas(ods_path):
    import xml.etree.ElementTree as ET, zipfile
    T = '{urn:oasis:names:tc:opendocument:xmlns:table:1.0}'
    root = ET.fromstring(zipfile.ZipFile(ods_path).read('content.xml'))
    out = {}
    for table in root.iter(T + 'table'):
        cells, r = {}, 0
        for row in table.iter(T + 'table-row'):
            rrep = int(row.get(T + 'number-rows-repeated', '1'))
            c = 0
            for cell in row:
                if cell.tag not in (T + 'table-cell', T + 'covered-table-cell'):
                    continue
                crep = int(cell.get(T + 'number-columns-repeated', '1'))
                f = cell.get(T + 'formula')
                if f is not None:
                    text = re.sub(r'\[\$?([^\]]*)\]', lambda m: m.group(1), f.split(':', 1)[1] if f.startswith('of:') else f)
                    text = re.sub(r"\$?'?([A-Za-z0-9_]+)'?\.", lambda m: '' if m.group(1) == table.get(T + 'name') else m.group(1) + '!', text)
                    text = '=' + text.lstrip('=').replace(':.', ':').replace('=.', '=')
                    for i in range(rrep):
                        for j in range(crep):
                            cells[f'{r + i + 1},{c + j + 1}'] = re.sub(r'(?<![A-Za-z!])\.', '', text)
                c += crep
            r += rrep
        out[table.get(T + 'name')] = cells
    return out

def formulas(path):
    with tempfile.TemporaryDirectory() as d:
        g = os.path.join(d, 'out.gnumeric')
        subprocess.run(['ssconvert', path, g], check=True, capture_output=True)
        xml = gzip.open(g).read().decode('utf-8')
        o = os.path.join(d, 'out.ods')
        subprocess.run(['ssconvert', path, o], check=True, capture_output=True)
        ods = ods_formulas(o)
    out = {}
    for sheet in re.findall(r'<gnm:Sheet .*?</gnm:Sheet>', xml, re.S):
        name = re.search(r'<gnm:Name>(.*?)</gnm:Name>', sheet).group(1)
        cells = ods.get(name, {})
        regions = []
        for attrs, body in re.findall(r'<gnm:StyleRegion ([^>]*)>(.*?)</gnm:StyleRegion>', sheet, re.S):
            a = dict(re.findall(r'(\w+)="(\d+)"', attrs))
            for kind in ('Validation', 'Condition', 'HyperLink'):
                if f'<gnm:{kind}' in body:
                    regions.append([kind, int(a['startRow']) + 1, int(a['startCol']) + 1,
                                    int(a['endRow']) + 1, int(a['endCol']) + 1])
        objects = sorted(re.findall(r'<gnm:CellComment[^>]*ObjectBound="([^"]+)"', sheet))
        images = [float(o.split()[1]) for o in re.findall(r'<gnm:SheetObjectImage[^>]*ObjectOffset="([^"]+)"', sheet)]
        breaks = [int(p) for p in re.findall(r'<gnm:break pos="(\d+)"', sheet)]
        merges = sorted(re.findall(r'<gnm:Merge>([^<]+)</gnm:Merge>', sheet))
        series = re.findall(r'<dimension id="1" type="GnmGODataVector">([^<]*)</dimension>', sheet)
        out[name] = {'cells': cells, 'regions': sorted(regions), 'objects': objects, 'imageTops': images, 'breaks': breaks, 'merges': merges, 'series': series}
    return out

def recalc(path):
    with tempfile.TemporaryDirectory() as d:
        subprocess.run(['ssconvert', '--recalc', '-S', path, os.path.join(d, 'out%n.csv')],
                       check=True, capture_output=True)
        out = []
        for f in sorted(glob.glob(os.path.join(d, 'out*.csv')), key=lambda p: int(re.search(r'out(\d+)', p).group(1))):
            with open(f, newline='', encoding='utf-8') as fh:
                out.append(list(csv.reader(fh)))
    return out

def xlsx_cells(path):
    with tempfile.TemporaryDirectory() as d:
        o = os.path.join(d, 'out.csv')
        subprocess.run(['ssconvert', path, o], check=True, capture_output=True)
        with open(o, newline='', encoding='utf-8') as fh:
            return list(csv.reader(fh))

def csv_to_xlsx(src, dst):
    subprocess.run(['ssconvert', src, dst], check=True, capture_output=True)
    return {'ok': True}

BUILTIN_FORMATS = {0: 'General', 1: '0', 2: '0.00', 3: '#,##0', 4: '#,##0.00', 9: '0%', 10: '0.00%',
                   11: '0.00E+00', 12: '# ?/?', 13: '# ??/??', 14: 'mm-dd-yy', 15: 'd-mmm-yy', 16: 'd-mmm',
                   17: 'mmm-yy', 18: 'h:mm AM/PM', 19: 'h:mm:ss AM/PM', 20: 'h:mm', 21: 'h:mm:ss',
                   22: 'm/d/yy h:mm', 45: 'mm:ss', 46: '[h]:mm:ss', 47: 'mmss.0', 48: '##0.0E+0', 49: '@'}

def xlsx_xml(path):
    """The first sheet of an .xlsx read from its XML parts: each cell's type, value, formula and look."""
    import xml.etree.ElementTree as ET, zipfile
    M = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
    R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
    z = zipfile.ZipFile(path)
    names = set(z.namelist())
    wb = ET.fromstring(z.read('xl/workbook.xml'))
    first = wb.find(f'{M}sheets/{M}sheet')
    rels = ET.fromstring(z.read('xl/_rels/workbook.xml.rels'))
    target = next(r.get('Target') for r in rels if r.get('Id') == first.get(f'{R}id'))
    target = target[1:] if target.startswith('/') else 'xl/' + target
    shared = []
    if 'xl/sharedStrings.xml' in names:
        for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall(f'{M}si'):
            shared.append(''.join(t.text or '' for t in si.findall(f'{M}t') + si.findall(f'{M}r/{M}t')))
    st = ET.fromstring(z.read('xl/styles.xml'))
    fmts = dict(BUILTIN_FORMATS)
    for nf in st.iter(f'{M}numFmt'):
        fmts[int(nf.get('numFmtId'))] = nf.get('formatCode')
    def on(el):
        return el is not None and el.get('val', '1') not in ('0', 'false')
    fonts = [{'bold': on(f.find(f'{M}b')), 'italic': on(f.find(f'{M}i')),
              'font': (f.find(f'{M}name').get('val') if f.find(f'{M}name') is not None else None),
              'size': (float(f.find(f'{M}sz').get('val')) if f.find(f'{M}sz') is not None else None)}
             for f in st.find(f'{M}fonts')]
    fills = []
    for f in st.find(f'{M}fills'):
        p = f.find(f'{M}patternFill')
        fg = p.find(f'{M}fgColor') if p is not None else None
        fills.append(fg.get('rgb') if p is not None and p.get('patternType') == 'solid' and fg is not None else None)
    def edge(b, *sides):  # left/right may be written as start/end
        el = next((b.find(f'{M}{s}') for s in sides if b.find(f'{M}{s}') is not None), None)
        return (el.get('style') if el is not None else None) or 'none'
    borders = [[edge(b, 'left', 'start'), edge(b, 'right', 'end'), edge(b, 'top'), edge(b, 'bottom')]
               for b in st.find(f'{M}borders')]
    xfs = list(st.find(f'{M}cellXfs'))
    sheet = ET.fromstring(z.read(target))
    cells = {}
    for c in sheet.iter(f'{M}c'):
        t = c.get('t', 'n')
        v, f = c.find(f'{M}v'), c.find(f'{M}f')
        if t == 's':
            value = shared[int(v.text)] if v is not None else None
        elif t == 'inlineStr':
            value = ''.join(x.text or '' for x in c.iter(f'{M}t'))
        elif t == 'n':
            value = float(v.text) if v is not None and v.text else None
        else:
            value = v.text if v is not None else None
        xf = xfs[int(c.get('s', '0'))] if xfs else None
        look = {'fmt': 'General', 'bold': False, 'italic': False, 'font': None, 'size': None, 'fill': None,
                'border': ['none'] * 4, 'halign': None}
        if xf is not None:
            look.update(fonts[int(xf.get('fontId', '0'))])
            look['fmt'] = fmts.get(int(xf.get('numFmtId', '0')), 'General')
            look['fill'] = fills[int(xf.get('fillId', '0'))]
            look['border'] = borders[int(xf.get('borderId', '0'))]
            al = xf.find(f'{M}alignment')
            look['halign'] = al.get('horizontal') if al is not None and al.get('horizontal') != 'general' else None
        cells[c.get('r')] = dict(look, t=t, v=value, f=(f.text if f is not None else None))
    merges = sorted(m.get('ref') for m in sheet.iter(f'{M}mergeCell'))
    cols = [[int(c.get('min')), int(c.get('max')), float(c.get('width', '0'))] for c in sheet.iter(f'{M}col')]
    heights = {r.get('r'): float(r.get('ht')) for r in sheet.iter(f'{M}row') if r.get('customHeight') in ('1', 'true')}
    return {'sheet': first.get('name'), 'cells': cells, 'merges': merges, 'cols': cols, 'heights': heights}

def xlsx_shown(path):
    """The first sheet's cells as Gnumeric shows them (number and date formats applied), after recalculation."""
    with tempfile.TemporaryDirectory() as d:
        o = os.path.join(d, 'out.csv')
        subprocess.run(['ssconvert', '--recalc', '-T', 'Gnumeric_stf:stf_assistant', '-O', 'format=preserve separator=,',
                        path, o], check=True, capture_output=True)
        with open(o, newline='', encoding='utf-8') as fh:
            return list(csv.reader(fh))

cmd, path = sys.argv[1], sys.argv[2]
fn = {'xlrd': dump_xlrd, 'formulas': formulas, 'recalc': recalc, 'xlsx': xlsx_cells, 'xlsxxml': xlsx_xml, 'shown': xlsx_shown}.get(cmd)
# csv2xlsx and model both let ssconvert write an .xlsx from a file it reads (CSV, SpreadsheetML 2003).
result = csv_to_xlsx(path, sys.argv[3]) if cmd in ('csv2xlsx', 'model') else fn(path)
json.dump(result, sys.stdout, ensure_ascii=False)
