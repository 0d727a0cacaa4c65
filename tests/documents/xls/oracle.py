# Outside readers for the workbook tests (xlrd, Gnumeric's ssconvert), answering in JSON.
# xlrd gives values, merges, formats and names; ssconvert gives formula texts and recalculated values.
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

cmd, path = sys.argv[1], sys.argv[2]
fn = {'xlrd': dump_xlrd, 'formulas': formulas, 'recalc': recalc, 'xlsx': xlsx_cells}.get(cmd)
result = csv_to_xlsx(path, sys.argv[3]) if cmd == 'csv2xlsx' else fn(path)
json.dump(result, sys.stdout, ensure_ascii=False)
