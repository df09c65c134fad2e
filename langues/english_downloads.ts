<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>ZMVDownloadWidget</name>
    <message>
        <source>Télécharger</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>vidéos</source>
        <translation>videos</translation>
    </message>
    <message>
        <source>( temps estimé : </source>
        <translation>( estimated time: </translation>
    </message>
    <message>
        <source> heures et </source>
        <translation> hours and </translation>
    </message>
    <message>
        <source> heure et </source>
        <translation> hour and </translation>
    </message>
    <message>
        <source>1 seconde</source>
        <translation>1 second</translation>
    </message>
    <message>
        <source> secondes</source>
        <translation> seconds</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 minute</translation>
    </message>
    <message>
        <source> minutes</source>
        <translation> minutes</translation>
    </message>
    <message>
        <source>en attente</source>
        <translation>waiting</translation>
    </message>
    <message>
        <source>télechargement annulé</source>
        <translation>download cancelled</translation>
    </message>
    <message>
        <source>( Début du téléchargement )</source>
        <translation>( Download starting )</translation>
    </message>
    <message>
        <source>Erreur - connexion impossible</source>
        <translation>Error - cannot connect</translation>
    </message>
    <message>
        <source>( Calcul du temps restant... )</source>
        <translation>( Calculating remaining time... )</translation>
    </message>
    <message>
        <source>Erreur - fichier corrompu</source>
        <translation>Error - corrupted file</translation>
    </message>
    <message>
        <source>Erreur - connexion coupée</source>
        <translation>Error - connection lost</translation>
    </message>
    <message>
        <source>Relancer</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Téléchargement terminé</source>
        <translation>Download complete</translation>
    </message>
    <message>
        <source>Erreur - aucune vidéo n&apos;a pu être téléchargée</source>
        <translation>Error - no video could be downloaded</translation>
    </message>
    <message>
        <source>Erreur - vidéo déjà en cours de téléchargement</source>
        <translation>Error - video already being downloaded</translation>
    </message>
</context>
<context>
    <name>ZMVPageDownloads</name>
    <message>
        <source>Tout télécharger</source>
        <translation>Download all</translation>
    </message>
    <message>
        <source>Actualiser</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Dernière actualisation :</source>
        <translation>Last refresh:</translation>
    </message>
    <message>
        <source>chargement en cours...</source>
        <translation>loading...</translation>
    </message>
    <message>
        <source>Trier par :</source>
        <translation>Sort by:</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Logiciel</source>
        <translation>Software</translation>
    </message>
    <message>
        <source>Vous n&apos;avez aucune formation à télécharger actuellement</source>
        <translation>You currently have no course to download</translation>
    </message>
    <message>
        <source>S&apos;il vous manque un achat dans cette liste</source>
        <translation>If a purchase is missing from this list</translation>
    </message>
    <message>
        <source>Actualisez</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>ou</source>
        <translation>or</translation>
    </message>
    <message>
        <source>Contactez le support</source>
        <translation>Contact support</translation>
    </message>
    <message>
        <source>A télécharger</source>
        <translation>To download</translation>
    </message>
    <message>
        <source>en cours</source>
        <translation>in progress</translation>
    </message>
    <message>
        <source>jamais</source>
        <translation>never</translation>
    </message>
    <message>
        <source>hier à %1:%2</source>
        <translation>yesterday at %1:%2</translation>
    </message>
    <message>
        <source>il y a %1 heures</source>
        <translation>%1 hours ago</translation>
    </message>
    <message>
        <source>il y a 1 heure</source>
        <translation>1 hour ago</translation>
    </message>
    <message>
        <source>il y a %1 minutes</source>
        <translation>%1 minutes ago</translation>
    </message>
    <message>
        <source>il y a 1 minute</source>
        <translation>1 minute ago</translation>
    </message>
    <message>
        <source>il y a 30 secondes</source>
        <translation>30 seconds ago</translation>
    </message>
    <message>
        <source>il y a 15 secondes</source>
        <translation>15 seconds ago</translation>
    </message>
    <message>
        <source>à l&apos;instant</source>
        <translation>just now</translation>
    </message>
    <message>
        <source>Erreur de téléchargement</source>
        <translation>Download error</translation>
    </message>
    <message>
        <source>La vidéo, que vous tentez de télécharger, ne se trouve actuellement pas dans votre liste de téléchargement.</source>
        <translation>The video you are trying to download is not in your download list at the moment.</translation>
    </message>
</context>
</TS>
