# Regenerates the workbook fixtures: flat-XML sources, their Excel 97 conversions, one xlwt file.
set -e
cd "$(dirname "$0")"
/usr/bin/python3 gen-fods.py .
profile=$(mktemp -d)
for f in stat-template three-sheets bench-stat chart-sheet; do
  rm -f "$f.xls"
  soffice -env:UserInstallation=file://"$profile" --headless --convert-to 'xls:MS Excel 97' --outdir . "$f.fods" >/dev/null
done
rm -rf "$profile"
/usr/bin/python3 - <<'PY'
import xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet('Lista')
ws.write_merge(0, 0, 0, 4, 'LISTA [UAT]')
for c, t in enumerate(['Nr.', 'Nume', '', 'Suma', '']):
    ws.write(1, c, t)
ws.write(2, 0, '%NRCRT')
ws.write_merge(2, 2, 1, 2, '#NUME')
ws.write(2, 3, '#SUMA')
ws.write(2, 4, '#DBF')
ws.write(3, 0, 'Total')
ws.write(3, 3, xlwt.Formula('SUM(D2:D3)'))
wb.save('xlwt-list.xls')
PY
