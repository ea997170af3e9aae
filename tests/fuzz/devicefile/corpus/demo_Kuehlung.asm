;* Gerätedatei Kühlkreislauf (Gerät 2)
;!K"Kühlung"
%TAB 0,85,0,3;!y100,"Vorlauf Sollwert","000 °C",1,40,95
%TAB 0,10,0,3;!Z101,"Spreizung","00 K",1,-20,20
%TAB 0,0,0,3;!B102,"Pumpe Handbetrieb",H'0002,"",""
%TAB 0,0,0,3;!M103,"Pumpenstufe",H'000F,4,"Aus","Stufe 1","Stufe 2","Stufe 3"
%IFBIT 2,H'0002
%TAB 0,0,0,3;!y110,"Zweite Pumpe","0",1
%ELSE
%TAB 0,0,0,3;!y111,"Nachlaufzeit","000 s",1,0,600
%ENDIF
;=FSP0 H'0300
;=FSPL 20
;=FSPA 1,"Kühlwassermangel"
;&VIEW 3
;@TEXT1,0,"Kühlkreislauf"
;@INTE2,0,"Vorlauf 000.0 °C",10
;@INTE3,1,"Rücklauf 000.0 °C",10
;@BILD4,2,H'0001,H'0000
;@MORE5,1,"Übersicht"
;&FEHL2,H'0001,"Kühlwassermangel","",201,H'0004
;&WRIT
;&INTE0,"Vorlauf 000.0 °C",10,0,120
;&INTE1,"Rücklauf 000.0 °C",10,0,120
