;* Gerät 3: eine Seite mit Wertfenster und Seitenknopf
%TAB 0,0,0,3;!y100,"Sollwert","0000",1,0,1000
;&VIEW 2
;@UNSI1,0,"Drehzahl 0000 1/min",1
;@MORE5,1,"Zurück"
