# Outside readers for the AJPIS report tests, answering in JSON.
# cells: every sheet's name and non-empty cells as xlrd reads them ("row,col" 1-based).
# recalc: the same after LibreOffice headless opened, recalculated and saved the workbook.
import json, os, subprocess, sys, tempfile

def cells(path):
    import xlrd
    book = xlrd.open_workbook(path)
    out = []
    for sh in book.sheets():
        values = {}
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                v = sh.cell_value(r, c)
                if v != '':
                    values[f'{r + 1},{c + 1}'] = v
        out.append({'name': sh.name, 'cells': values})
    return out

def recalc(path):
    with tempfile.TemporaryDirectory() as d:
        profile = 'file://' + os.path.join(d, 'profile')
        # Converting to .ods makes LibreOffice load (and recalculate) the workbook and store
        # the results; xlrd cannot read .ods, so convert back to .xls from the recalculated copy.
        subprocess.run(['soffice', '-env:UserInstallation=' + profile, '--headless', '--calc',
                        '--convert-to', 'ods', '--outdir', d, path], check=True, capture_output=True)
        ods = os.path.join(d, os.path.splitext(os.path.basename(path))[0] + '.ods')
        out = os.path.join(d, 'out')
        os.mkdir(out)
        subprocess.run(['soffice', '-env:UserInstallation=' + profile, '--headless', '--calc',
                        '--convert-to', 'xls:MS Excel 97', '--outdir', out, ods], check=True, capture_output=True)
        return cells(os.path.join(out, os.path.basename(ods)[:-4] + '.xls'))

if __name__ == '__main__':
    mode, path = sys.argv[1], sys.argv[2]
    print(json.dumps(cells(path) if mode == 'cells' else recalc(path)))
