# The benchmark's reference: LibreOffice headless, over UNO, fills the same template with the same rows.
# It saves as Excel 97 and prints the median seconds, load to save, of five fills in one running
# office (the first one pays for warming up).
# The values go in with one call (the fastest way LibreOffice offers); the data row's formats are copied.
import os, shutil, subprocess, sys, tempfile, time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.table import CellAddress, CellRangeAddress


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def rows(n):
    out = []
    for i in range(n):
        cuantum = float((i * 37) % 500)
        out.append((float(i + 1), f'Titular {i:05d}', f'{1800101260000 + i}', f'{i % 900 + 1}/', 45000.0 + i % 300,
                    f'Str. Principala nr. {i % 150}', 'Reghin', cuantum, 5.0, cuantum * 5, float(i % 3 * 10),
                    float(i % 2 * 20), ''))
    return tuple(out)


def fill(desktop, template, out, data, n):
    t0 = time.perf_counter()
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(template)), '_blank', 0,
                                       (prop('Hidden', True),))
    sheet = doc.Sheets.getByIndex(0)
    for key, value in (('#Judet', 'Mures'), ('#Primaria', 'Primaria Reghin'), ('#Luna', '11.2024')):
        rd = sheet.createReplaceDescriptor()
        rd.SearchString, rd.ReplaceString = key, value
        sheet.replaceAll(rd)
    sd = sheet.createSearchDescriptor()
    sd.SearchString = '#DBF'
    r = sheet.findFirst(sd).CellAddress.Row
    if n > 1:
        sheet.Rows.insertByIndex(r, n - 1)
        done = 1
        while done < n:  # copy the data row's formats upwards, doubling
            k = min(done, n - done)
            dst = CellAddress(0, 0, r + n - 1 - done - k + 1)
            sheet.copyRange(dst, CellRangeAddress(0, r + n - done, 0, 12, r + n - done + k - 1))
            done += k
    sheet.getCellRangeByPosition(0, r, 12, r + n - 1).setDataArray(data)
    doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(out)), (prop('FilterName', 'MS Excel 97'),))
    elapsed = time.perf_counter() - t0
    doc.close(True)
    return elapsed


def main():
    template, out, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
    profile = tempfile.mkdtemp()
    # LibreOffice leaves a lock file next to what it opens: work on a copy in the profile folder.
    template = shutil.copy(template, os.path.join(profile, 'template.xls'))
    pipe = f'termivabench{os.getpid()}'
    proc = subprocess.Popen(['soffice', f'-env:UserInstallation=file://{profile}', '--headless', '--invisible',
                             '--norestore', '--nologo', f'--accept=pipe,name={pipe};urp;'],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext('com.sun.star.bridge.UnoUrlResolver', local)
        ctx = None
        for _ in range(300):
            try:
                ctx = resolver.resolve(f'uno:pipe,name={pipe};urp;StarOffice.ComponentContext')
                break
            except Exception:
                time.sleep(0.1)
        desktop = ctx.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', ctx)
        data = rows(n)
        times = []
        for k in range(5):
            target = f'{out}.{k}.xls'
            if os.path.exists(target):
                os.remove(target)
            times.append(fill(desktop, template, target, data, n))
        print(f'{sorted(times)[len(times) // 2]:.6f}')
        try:
            desktop.terminate()
        except Exception:
            pass
    finally:
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
        shutil.rmtree(profile, ignore_errors=True)


main()
