;* Fehlerfälle des Gerätedatei-Lesers, eine Meldung je Zeile
%IFBIT 3,H'0001
%IFWERT 3,7
%ENDIF
%IFBIT 3 H'0001
%IFBIT 3,0001
%IFBIT 3,H'00G1
%IFBIT 40,H'0001
%ENDIF
%TAB 0,0,0,3;!x100,"Unbekannt"
%TAB 0,0,0,3;!y1000,"Zu groß"
%TAB 0,0,0,3;!y900,"Im Statusblock","0000",1
%RC 0,0,0,3;!F600,"Steuerwort","0000"
;#Kommentar
;&ABCD1,"Unbekannt"
MOV A,B
%TAB 0,0,0,3;!f110,"Meldungen","0",H'0005,0,"Störung","Wartung","Zuviel"
%TAB 0,0,0,3;!M111,"Betriebsart",H'0003,3,"Aus",\
"Hand","Automatik"
;&VIEW 1
;&UNSI69,"Zähler 0000",1
;&WRIT
;&JANE1,H'0001,"Ein  an","  aus",0
%TAB 0,0,0,3;!y,"Ohne Nummer"
;&UNSI,"Ohne Nummer"
%TAB 0,0,0,3;!M112,"Betriebsart",H'0003,2,"Aus",\
