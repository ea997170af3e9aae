;* Gerätedatei Generator der Demonstrationsanlage (Gerät 1)
; Kommentarzeilen beginnen mit ";*", mit "; " oder mit TAB
TAB Vorgabe und Rechte stehen vor ";!", Typ und Nummer dahinter
;!K"Allgemeine Parameter"
%TAB 0,0,0,3;!T100,"Anlagenbezeichnung",0
%TAB 0,0,0,1;!t108,"Standort",20,1
%TAB 0,1500,0,3;!y120,"Drehzahl Sollwert","0000 1/min",1,0,3000
%TAB 0,-5.5,0,3;!Z121,"Temperaturkorrektur","00.0 K",10,-100,100
%TAB 0,0,0,3;!B122,"Netzparallelbetrieb",H'0001,"Ein","Aus"
%TAB 0,80,0,3;!P123,"Leistungsvorgabe","000.0 %",120,0,100
%TAB 0,0,0,3;!L124,"Nennleistung","0000 kW",1,0,2000
%TAB 0,0,0,1;!N125,"Geräteversion","00.00",100
%TAB 0,0,0,3;!F126,"Steuerbits","<b>10</b>"
%TAB 0,0,0,1;!C127,"Leistungsfaktor","0.00",100,0,1
%TAB 0,1,0,3;!R128,"Relais Kühlwasserpumpe"
%TAB 0,2,0,3;!M129,"Betriebsart",H'0003,3,"Aus","Hand",\
"Automatik"
%TAB 0,0,0,3;!p130,"Drehzahl relativ","000.0 %",120,1500,0,120
%TAB 0,0,0,3;!q131,"Abweichung","000.0 %",121,100,-100,100
%TAB 0,0,0,1;!f132,"Meldungen","0",H'0005,0,"Störung",\
"Wartung fällig"
%TAB 0,0,0,1;!l133,"Betriebsstunden","000000 h",1
%TAB 0,0,0,1;!z135,"Energiezähler","00000000 kWh",1
%TAB 0,0,0,3;!H137,"Schutzmaske","0000",H'0000,H'FFFF
%TAB 0,0,0,3;!D138,"Baujahr","0000",1990,2099
%TAB16 0,"XNetz",3;!y139,"Netzfrequenz","00.0 Hz",10,450,650
%TAB1 0,0,3;!y140,"Startversuche","0",1,1,5
%TAB 0,0,0,3;!#141,3,"Aus","Ein","Störung"
%TAB 0,0,0,0;!y142,"Nur intern","0",1
;!K "Zusatzausstattung"
%IFBIT 2,H'0001
%TAB 0,60,0,3;!y150,"Vorwärmung","000 °C",1,0,120
%ELSE
%TAB 0,0,0,3;!y151,"Ohne Vorwärmung","0",1
%ENDIF
%IFWERT 3,7
%TAB 0,0,0,3;!y152,"Notstromfunktion","0",1,0,1
%ENDIF
;!{
Freier Text: dieser Block beschreibt das Gerät und wird nicht gelesen.
;!}
; Fernsteuerung
%RC 0,0,0,3;!F503,"Fernsteuerwort","<b>10</b>"
%RC 0,1500,0,3;!y510,"Drehzahl fern","0000 1/min",1,0,3000
; Ereignisspeicher
;=FSP0 H'0200
;=FSPL 50
;=FSPA 1,"Generator gestartet"
;=FSPB 2,"Netzausfall","0000 s"
;=FSPC 3,"Höchste Wicklungstemperatur","000.0 °C",10
;=FSPD 4,"Abschaltung",\
"Drehzahl %d 1/min\nTemperatur %d °C",1,10,1,1,1,1,1
; Visualisierung: Übersicht
;&VIEW 1
;&TEXT0,"Generator"
;@TEXT1,0,"<b>Generator</b>"
;@UNSI2,0,"Drehzahl 0000 1/min",1
;@INTE3,1,"Wicklung 000.0 °C",10
;@BILD4,2,H'0001,H'0002
;@DOPP5,3,"Energie","kWh"
;@LEIS6,5,"Wirkleistung 0000 kW",1,6
;@COSP7,7,"cos phi"
;@HEXA8,8,"Statuswort 0000"
;@BMPS9,9,H'0003,0,1,\
2
;@FELI10,0,"Störungen","STÖRUNG",H'0001
;@MORE11,2,"Messwerte"
;@MORE12,3,"Kühlung"
;@JANE13,10,H'0001,"Netz  zugeschaltet","  getrennt",0
;@FKLA14,11,"Zustand",H'0001,"Bereit",H'0002,"Betrieb",H'0004,"Störung",H'0008,"Wartung"
;@A1M 15,12,"Betriebsart",H'0000,"Aus",H'0001,"Hand",H'0002,"Automatik"
; Störmeldungen: Maske, Name, Hilfetext, Nummer, Gruppe
;&FEHL13,H'0001,"Übertemperatur Wicklung","",101,H'0001
;&FEHL13,H'0002,"Überdrehzahl","",102,H'0001
;&FEHL14,H'0001,"Netzfehler","",103,H'0002
; Visualisierung: Messwerte
;&VIEW 2
;&UNSI0,"Drehzahl 0000 1/min",1
;&INTE1,"Wicklungstemperatur 000.0 °C",10
;&DOP_20,"Gesamtenergie 000000.0 kWh",10
;&UNS_15,"Lüfterstufe 0",H'0300,1
;&INT_16,"Trimmung 0",H'00F0,1
;&DYNI17,"Strom 0000 A",19,H'0003,1
;&DYNU18,"Spannung 0000 V",19,H'000C,1
;&MULT22,"Schalterstellung",0,"Aus",1,"Ein",\
2,"Gestört"
; Visualisierung: Anzeigebeispiele (Farben und Schriften, Einheiten, Bilder mit Leerzeichen im Namen)
;&VIEW 6
;@TEXT1,0,"<b><color=800000>Anzeigebeispiele</color></b>"
;@UNSI2,0,"Drehzahl <bgcolor=c0ffff><b>0000</b></bgcolor> 1/min",1
;@DYNI3,17,"Strom 0000 A",19,H'0003,1
;@UNS_4,15,"Lüfterstufe 0",H'0300,1
;@MULT5,22,"Schalter",0,"<color=8000>Aus</color>",1,"<color=ff>Ein</color>",2,"<bgcolor=ffff>Gestört</bgcolor>"
;@INTE6,1,"Wicklung 000.0 °C",10
;@BILD7,2,H'0001,H'0002
;@BMPS8,9,H'0003,0,1,2
;@FKLA9,11,"Zustand",H'0001,"<color=8000>Bereit</color>",H'0002,"<b>Betrieb</b>",H'0004,"<color=ff>Störung</color>",H'0008,"Wartung"
;@FELI10,0,"Störungen","STÖRUNG",H'0003
;@MORE11,1,"Übersicht Süd"
;@MORE12,2,"Messwerte"
; Visualisierung: Sensoren (Ebene Sensoren/Aktoren)
;&VIEW 7
;&INTE1,"Wicklungstemperatur 000.0 °C",10
;&UNS_15,"Lüfterstufe 0",H'0300,1
;&DYNI17,"Strom 0000 A",19,H'0003,1
;&DYNU18,"Spannung 0000 V",19,H'000C,1
; Aufzeichnung
;&WRIT
;&UNSI0,"Drehzahl 0000 1/min",1,0,3000
;&INTE1,"Wicklungstemperatur 000.0 °C",10,-50,200
;&DOPP3,"Energie","kWh",0,100000
;&LEIS5,"Wirkleistung 0000 kW",1,6
;&COSP7,"cos phi"
;&UNS_15,"Lüfterstufe 0",H'0300,1
;&INT_16,"Trimmung 0",H'00F0,1
;&DOP_20,"Gesamtenergie 000000.0 kWh",10
