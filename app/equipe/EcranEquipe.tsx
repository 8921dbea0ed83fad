// Team screen of the principal device: sharing on the shop's Wi-Fi, connected devices,
// invitations with their QR code, accounts, and (from the shell) the sync card.
import { useEffect, useState, type ReactNode } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { useCoquille } from '../coquille/contexte';
import { actionImprimer } from '../documents/actions';
import { ouvrirApercu } from '../documents/visionneuse';
import { basculerPartage } from './actions';
import { ComptesEquipe } from './ComptesEquipe';
import { definirMessageEquipe, useEquipe } from './equipe';
import { AppareilsConnectes } from './AppareilsConnectes';
import { FormulaireInvitation } from './FormulaireInvitation';
import { InvitationAffichee, TEXTE_SANS_RESEAU, adresseJoignable } from './InvitationAffichee';
import { documentEquipe, nomFichierEquipe } from './rapportEquipe';
import { VerificationCode } from './VerificationCode';
import './equipe.css';

export function EcranEquipe({ synchro }: { synchro: ReactNode }) {
  const c = useCoquille();
  const { rechargerComptes } = c;
  const { serveur, message, invitationAffichee, invitations } = useEquipe();
  const invitationStockee = invitationAffichee && invitations.find((i) => i.code === invitationAffichee.code);
  const demandeInvitation =
    invitationAffichee && serveur.actif ? serveur.demandes.find((d) => d.code === invitationAffichee.code) : undefined;
  const [reseau, setReseau] = useState('Wi-Fi Équipe');
  const [enCours, setEnCours] = useState(false);

  useEffect(() => {
    void rechargerComptes();
  }, [rechargerComptes]);

  const rapport = (o: 'portrait' | 'landscape') =>
    documentEquipe(c.comptes, serveur.url_base, serveur.actif, c.identite, o);
  const partager = async () => {
    setEnCours(true);
    definirMessageEquipe(await basculerPartage(c.utilisateur));
    setEnCours(false);
  };

  return (
    <div className="e-ecran">
      <section className="v-carte e-carte" aria-labelledby="equipe-titre">
        <h2 id="equipe-titre">Partage d'équipe Wi-Fi en 3 gestes</h2>
        <p className="v-doux">
          Reliez un collaborateur sur le même Wi-Fi ou partage de connexion en moins de 30 secondes : saisissez son nom,
          faites-lui taper les 6 chiffres ou scanner le QR Code, puis appuyez sur Accepter.
        </p>
        <div className="e-entete">
          <Bouton
            icone="document"
            onClick={() =>
              ouvrirApercu({
                typeDocument: 'liste',
                orientation: 'portrait',
                memoriser: false,
                construire: rapport,
                nomFichierPdf: nomFichierEquipe,
                nomFichierPartage: nomFichierEquipe,
                coquille: c,
              })
            }
          >
            Aperçu & PDF A4
          </Bouton>
          <Bouton
            icone="imprimer"
            onClick={async () => definirMessageEquipe(await actionImprimer(rapport('portrait')))}
          >
            Imprimer
          </Bouton>
          <span className={`e-badge ${serveur.actif ? 'e-badge--actif' : 'e-badge--arrete'}`}>
            {serveur.actif ? "Partage d'équipe actif" : 'Partage arrêté'}
          </span>
          <Bouton
            variante={serveur.actif ? 'secondaire' : 'primaire'}
            disabled={enCours}
            onClick={() => void partager()}
          >
            {serveur.actif ? 'Arrêter le partage Wi-Fi' : 'Activer le partage Wi-Fi local'}
          </Bouton>
        </div>
        {serveur.actif && !adresseJoignable(serveur.url_base) && (
          <p className="v-message v-message--erreur" role="alert">
            {TEXTE_SANS_RESEAU}
          </p>
        )}
      </section>

      {message && (
        <div className="v-message v-message--info e-message" role="status" aria-live="polite">
          <span>{message}</span>
          <Bouton variante="discret" etiquette="Fermer le message" onClick={() => definirMessageEquipe(null)}>
            Fermer
          </Bouton>
        </div>
      )}

      {serveur.actif && <AppareilsConnectes sessions={serveur.sessions} />}
      <FormulaireInvitation reseau={reseau} definirReseau={setReseau} />
      {invitationAffichee && (
        <InvitationAffichee
          invitation={invitationAffichee}
          reseau={reseau}
          statut={String(invitationStockee?.statut ?? invitationAffichee.statut)}
          demande={demandeInvitation}
        />
      )}
      <VerificationCode />
      <ComptesEquipe />
      {synchro}
    </div>
  );
}
