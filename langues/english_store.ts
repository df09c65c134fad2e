<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>ZMVPageFavoris</name>
    <message>
        <source>Vos favoris</source>
        <translation>Your favourites</translation>
    </message>
    <message>
        <source>Vous n&apos;avez pas de favoris</source>
        <translation>You have no favourites</translation>
    </message>
</context>
<context>
    <name>ZMVPageNews</name>
    <message>
        <source>Nouveautés</source>
        <translation>New releases</translation>
    </message>
</context>
<context>
    <name>ZMVPagePromo</name>
    <message>
        <source>Actuellement en Promo</source>
        <translation>Currently on sale</translation>
    </message>
</context>
<context>
    <name>ZMVPageSearch</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Résultats de votre recherche :</source>
        <translation>Results of your search:</translation>
    </message>
    <message>
        <source>Votre recherche n&apos;a donnée aucun résultat</source>
        <translation>Your search found nothing</translation>
    </message>
    <message>
        <source>Dans votre bibliothèque :</source>
        <translation>In your library:</translation>
    </message>
    <message>
        <source>Sur MIVO</source>
        <translation>On MIVO</translation>
    </message>
    <message>
        <source>Recherche</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Woups ! aucun résultat ne correspond à la recherche « %0 »</source>
        <translation>Oops! Nothing matches the search “%0”</translation>
    </message>
    <message>
        <source>Une erreur est survenue. Veuillez réessayer ultérieurement.</source>
        <translation>An error occurred. Please try again later.</translation>
    </message>
</context>
<context>
    <name>ZMVPageTopMonth</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Aucune vidéo n&apos;est disponible</source>
        <translation>No video is available</translation>
    </message>
    <message>
        <source>Top du mois</source>
        <translation>Top of the month</translation>
    </message>
</context>
<context>
    <name>ZMVPurchaser</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>CRÉDITS INSUFFISANTS</source>
        <translation>NOT ENOUGH CREDITS</translation>
    </message>
    <message>
        <source>pour télécharger cette video</source>
        <translation>to download this video</translation>
    </message>
    <message>
        <source> ACHETER DES CREDITS</source>
        <translation> BUY CREDITS</translation>
    </message>
    <message>
        <source>Veuillez confirmer le téléchargement</source>
        <translation>Please confirm the download</translation>
    </message>
    <message>
        <source>il vous restera </source>
        <translation>you will have </translation>
    </message>
    <message>
        <source>%0 crédits</source>
        <translation>%0 credits</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Je confirme</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>UNE ERREUR EST SURVENUE</source>
        <translation>AN ERROR OCCURRED</translation>
    </message>
    <message>
        <source>Vidéo indisponible a la vente</source>
        <translation>This video is not for sale</translation>
    </message>
    <message>
        <source>ACHAT TERMINÉ AVEC SUCCÈS</source>
        <translation>PURCHASE COMPLETED</translation>
    </message>
    <message>
        <source>Votre vidéo peut maintenant être téléchargée</source>
        <translation>Your video can now be downloaded</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Télécharger</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>1 crédit</source>
        <translation>1 credit</translation>
    </message>
    <message>
        <source>0 crédit</source>
        <translation>0 credits</translation>
    </message>
    <message>
        <source>Une erreur réseau est survenue, veuillez réessayer ultérieurement.</source>
        <translation>A network error occurred, please try again later.</translation>
    </message>
</context>
<context>
    <name>ZMVSearchItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>_title_</source>
        <translation>_title_</translation>
    </message>
    <message>
        <source>_softwares_</source>
        <translation>_softwares_</translation>
    </message>
    <message>
        <source>voir extrait</source>
        <translation>watch preview</translation>
    </message>
    <message>
        <source>_credits_</source>
        <translation>_credits_</translation>
    </message>
    <message>
        <source>TÉLÉCHARGER</source>
        <translation>DOWNLOAD</translation>
    </message>
    <message>
        <source> ACHETÉ</source>
        <translation> BOUGHT</translation>
    </message>
</context>
<context>
    <name>ZMVTopItem</name>
    <message>
        <source>1 crédit</source>
        <translation>1 credit</translation>
    </message>
    <message>
        <source>crédits</source>
        <translation>credits</translation>
    </message>
    <message>
        <source>Gratuit</source>
        <translation>Free</translation>
    </message>
    <message>
        <source>%0 ventes</source>
        <translation>%0 sales</translation>
    </message>
    <message>
        <source>Retirer</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>PROMO</source>
        <translation>PROMO</translation>
    </message>
    <message>
        <source>%0 jours restants</source>
        <translation>%0 days left</translation>
    </message>
    <message>
        <source>1 jour restant</source>
        <translation>1 day left</translation>
    </message>
    <message numerus="yes">
        <source>%0 heure restantes</source>
        <translation>
            <numerusform>%0 hour left</numerusform>
            <numerusform>%0 hours left</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>expire dans %0 minutes</source>
        <translation>
            <numerusform>ends in %0 minute</numerusform>
            <numerusform>ends in %0 minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>expire dans %0 seconde(s)</source>
        <translation>
            <numerusform>ends in %0 second</numerusform>
            <numerusform>ends in %0 seconds</numerusform>
        </translation>
    </message>
    <message>
        <source>Souhaitez-vous vraiment retirer cette vidéo de vos favoris ?</source>
        <translation>Do you really want to remove this video from your favourites?</translation>
    </message>
</context>
</TS>
