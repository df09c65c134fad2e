<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>UIOpenLinkErrorDialog</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>IMPOSSIBLE D&apos;OUVRIR LE LIEN</source>
        <translation>THE LINK COULD NOT BE OPENED</translation>
    </message>
    <message>
        <source>Aucun navigateur internet n&apos;a pu être lancé pour afficher cette page.
Copiez son adresse dans votre navigateur :</source>
        <translation>No web browser could be started to show this page.
Copy its address into your browser:</translation>
    </message>
    <message>
        <source>Copier l&apos;adresse</source>
        <translation>Copy the address</translation>
    </message>
</context>
<context>
    <name>UISessionDialog</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>SESSION EXPIRÉE</source>
        <translation>SESSION EXPIRED</translation>
    </message>
    <message>
        <source>Connexion au player interrompue car votre compte est utilisé depuis un autre poste.</source>
        <translation>The player was disconnected because your account is being used on another computer.</translation>
    </message>
</context>
<context>
    <name>ZMVMainWindow</name>
    <message>
        <source>PlayerMivo</source>
        <translation>PlayerMivo</translation>
    </message>
    <message>
        <source>Rechercher...</source>
        <translation>Search...</translation>
    </message>
    <message>
        <source>_level_1_</source>
        <translation>_level_1_</translation>
    </message>
    <message>
        <source>_level_2_</source>
        <translation>_level_2_</translation>
    </message>
    <message>
        <source>_level_3_</source>
        <translation>_level_3_</translation>
    </message>
    <message>
        <source>Bonjour _user_, il vous reste</source>
        <translation>Hello _user_, you have</translation>
    </message>
    <message>
        <source>_credits_</source>
        <translation>_credits_</translation>
    </message>
    <message>
        <source> Déconnexion</source>
        <translation> Sign out</translation>
    </message>
    <message>
        <source>BIBLIOTHÈQUE</source>
        <translation>LIBRARY</translation>
    </message>
    <message>
        <source> Toutes mes vidéos</source>
        <translation> All my videos</translation>
    </message>
    <message>
        <source> À télécharger</source>
        <translation> To download</translation>
    </message>
    <message>
        <source>EN BOUTIQUE</source>
        <translation>IN THE STORE</translation>
    </message>
    <message>
        <source> Accueil</source>
        <translation> Home</translation>
    </message>
    <message>
        <source> Nouveautés</source>
        <translation> New releases</translation>
    </message>
    <message>
        <source>  Actuellement en Promo</source>
        <translation>  Currently on sale</translation>
    </message>
    <message>
        <source> Top du mois</source>
        <translation> Top of the month</translation>
    </message>
    <message>
        <source> Vos favoris</source>
        <translation> Your favourites</translation>
    </message>
    <message>
        <source>VOTRE COMPTE</source>
        <translation>YOUR ACCOUNT</translation>
    </message>
    <message>
        <source> Acheter des crédits</source>
        <translation> Buy credits</translation>
    </message>
    <message>
        <source> Configuration du player</source>
        <translation> Player settings</translation>
    </message>
    <message>
        <source> Aide &amp;&amp; Contact</source>
        <translation> Help &amp;&amp; Contact</translation>
    </message>
    <message>
        <source>RÉSEAUX SOCIAUX</source>
        <translation>SOCIAL NETWORKS</translation>
    </message>
    <message>
        <source> Facebook</source>
        <translation> Facebook</translation>
    </message>
    <message>
        <source> Twitter</source>
        <translation> Twitter</translation>
    </message>
    <message>
        <source>0:00</source>
        <translation>0:00</translation>
    </message>
    <message>
        <source>Hors-ligne</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>En ligne</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>Bonjour %0, il vous reste</source>
        <translation>Hello %0, you have</translation>
    </message>
    <message>
        <source>%0 crédit</source>
        <translation>%0 credit</translation>
    </message>
    <message>
        <source>0 crédit</source>
        <translation>0 credits</translation>
    </message>
    <message>
        <source>%0 crédits</source>
        <translation>%0 credits</translation>
    </message>
    <message>
        <source>Nouveau signet</source>
        <translation>New bookmark</translation>
    </message>
    <message>
        <source>Fiche sur Mivo</source>
        <translation>Page on Mivo</translation>
    </message>
    <message>
        <source>Noter ce mivo</source>
        <translation>Rate this mivo</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>Mode normal</source>
        <translation>Normal mode</translation>
    </message>
    <message>
        <source>Mode apprentissage</source>
        <translation>Learning mode</translation>
    </message>
    <message>
        <source>Plein écran</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>Lecture</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Vidéo suivante</source>
        <translation>Next video</translation>
    </message>
    <message>
        <source>Vidéo précédente</source>
        <translation>Previous video</translation>
    </message>
    <message>
        <source>Bibliothèque non enregistrée</source>
        <translation>Library not saved</translation>
    </message>
    <message>
        <source>Le disque est plein ou protégé en écriture. La bibliothèque sera enregistrée à la prochaine synchronisation.</source>
        <translation>The disk is full or write-protected. The library will be saved at the next synchronisation.</translation>
    </message>
</context>
<context>
    <name>ZMVPageConfiguration</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    </context>
<context>
    <name>ZMVPageContact</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    </context>
<context>
    <name>ZMVPageDetailSoftware</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>ZMVPageDownloads</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    </context>
<context>
    <name>ZMVPageFavoris</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    </context>
<context>
    <name>ZMVPageHelp</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    </context>
<context>
    <name>ZMVPageHome</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    </context>
<context>
    <name>ZMVPageNews</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    </context>
<context>
    <name>ZMVPagePlayer</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>ZMVPagePromo</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    </context>
</TS>