/MSG_DLG lista
#ATTACH Stoc.dbf : 5
#ATTACH 12 : 3
/END
abcdexyz