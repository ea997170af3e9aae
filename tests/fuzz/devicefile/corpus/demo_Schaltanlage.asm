;* Gerätedatei Schaltanlage (Gerät 4)
;!K"Schaltanlage"
%TAB 0,400,0,3;!y100,"Netzspannung","000 V",1,360,440
%TAB 0,0,0,3;!C101,"cos phi Sollwert","0.00",100,0,1
;&VIEW 5
;&UNSI0,"Spannung L1 000 V",1
;&UNSI1,"Spannung L2 000 V",1
;&UNSI2,"Spannung L3 000 V",1
;&COSP3,"cos phi"
;&A1M 4,"Schalter",H'0000,"Offen",H'0001,"Geschlossen"
;&JANE5,H'0001,"Netz  vorhanden","  ausgefallen",1
;&FEHL6,H'0001,"Netzausfall","",401,H'0010
;&WRIT
;&UNSI0,"Spannung L1 000 V",1,0,500
