// The invitation just made: its code, how the collaborator uses it, and its QR code.
import { useMemo } from 'react';
import produit from '../../produit.json';
import { Bouton } from '../commun/ui/Bouton';
import { useCoquille } from '../coquille/contexte';
import { ouvrirWhatsApp } from '../documents/operations';
import { definirMessageEquipe } from './equipe';
import { messageInvitationWhatsApp, type Invitation } from './invitations';
import { encoderQrSvg } from './qr';

export function InvitationAffichee({ invitation: inv, reseau }: { invitation: Invitation; reseau: string }) {
  const c = useCoquille();
  const qr = useMemo(() => encoderQrSvg(inv.lien_local, 200), [inv.lien_local]);
  const patron = String(c.compte?.nom_complet || c.compte?.identifiant || c.utilisateur);

  const copier = async () => {
    try {
      await navigator.clipboard.writeText(inv.code);
      definirMessageEquipe('Code à 6 chiffres copié dans le presse-papiers.');
    } catch {
      /* no clipboard here: the code stays on screen to be read out */
    }
  };
  const envoyer = async () => {
    const r = await ouvrirWhatsApp(
      messageInvitationWhatsApp(produit.nom, inv, reseau, patron),
      inv.telephone_whatsapp.replace(/\D/g, '') ? inv.telephone_whatsapp : undefined,
    );
    definirMessageEquipe(r.message);
  };

  return (
    <section className="v-carte e-carte" aria-label={`Invitation ${inv.code}`}>
      <div className="e-invitation">
        <div className="e-invitation__texte">
          <p>Code court à 6 chiffres (valable 15 minutes) :</p>
          <p className="e-code" data-testid="code-invitation">
            {inv.code}
          </p>
          <p>
            <strong>Geste 2 :</strong> Sur le même Wi-Fi ou partage de connexion, votre collaborateur touche{' '}
            <strong>Rejoindre mon équipe</strong> puis scanne ce QR Code ou tape ces 6 chiffres.{' '}
            <strong>Geste 3 :</strong> Appuyez sur <strong>Accepter</strong>.
          </p>
          <div className="v-rangee">
            <Bouton onClick={() => void copier()}>Copier le code</Bouton>
            <Bouton variante="primaire" onClick={() => void envoyer()}>
              Envoyer sur WhatsApp
            </Bouton>
          </div>
        </div>
        <figure className="e-qr">
          <img src={qr} width={176} height={176} alt={`QR Code invitation ${inv.code}`} />
          <figcaption>Scanner pour rejoindre</figcaption>
        </figure>
      </div>
    </section>
  );
}
