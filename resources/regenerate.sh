#!/usr/bin/env bash
# Regenerates every embedded file of this folder from its source script, then the resource list.
# Needs python3 and LibreOffice headless (soffice); run it after editing a template's script.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
py=/usr/bin/python3
"$py" "$here/rtf/make_rtf.py"      # decisions, referral, forms, treasury annex 3 (RTF)
"$py" "$here/xls/make_xls.py"      # workbook sources (.fods) and their Excel 97 / 2007 conversions
"$py" "$here/pdf/make_pdf.py"      # the three law notes
"$py" "$here/misc/make_misc.py"    # empty treasury table and the icon
"$py" "$here/misc/shipped_templates.py"  # hashes of every data-folder template version shipped
"$py" "$here/make_qrc.py"          # termiva.qrc
