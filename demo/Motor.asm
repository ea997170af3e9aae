;* Gerätedatei Motorsteuerung (Gerät 3)
;!K"Motor"
%TAB 0,1500,0,3;!y100,"Nenndrehzahl","0000 1/min",1,0,3000
%TAB 0,0,0,3;!l101,"Laufzeit","000000 h",1
%TAB 0,0,0,3;!t103,"Motortyp",16,0
%RC 0,0,0,3;!F503,"Fernsteuerwort","0000"
;&VIEW 4
;@TEXT1,0,"Motor"
;@UNSI2,0,"Drehzahl 0000 1/min",1
;@DOP_3,1,"Laufzeit 000000 h",1
;@BILD4,3,H'0001,H'0002
;@LEIS5,4,"Leistung 0000 kW",1,5
;@MORE6,5,"Schaltanlage"
;@FELI7,0,"Störungen","STÖRUNG",H'0008
;&FEHL3,H'0004,"Motor Übertemperatur","",301,H'0008
; Visualisierung: Sensoren (Ebene Sensoren/Aktoren)
;&VIEW 8
;&UNSI0,"Drehzahl 0000 1/min",1
;&DOP_1,"Laufzeit 000000 h",1
;&UNSI4,"Leistung 0000 kW",1
;&WRIT
;&UNSI0,"Drehzahl 0000 1/min",1,0,3000
