// The invitation just made: its code, how the collaborator uses it, and its QR code; the
// request of the device that presented it, to accept or refuse right here; once used,
// withdrawn or expired, its state instead of a code that no longer works.
import { useEffect, useMemo, useState } from 'react';
import produit from '../../produit.json';
import { Bouton } from '../commun/ui/Bouton';
import { useCoquille } from '../coquille/contexte';
import { ouvrirWhatsApp } from '../documents/operations';
import { libelleDemande } from './actions';
import { DecisionDemande } from './BanniereDemandes';
import { definirMessageEquipe } from './equipe';
import { messageInvitationWhatsApp, type Invitation } from './invitations';
import { encoderQrSvg } from './qr';
import type { DemandeWifi } from './serveurWifi';

export const TEXTE_SANS_RESEAU =
  "Cet ordinateur n'est relié à aucun réseau Wi-Fi : les téléphones ne peuvent pas le joindre. Connectez-le au Wi-Fi de la boutique ou au partage de connexion d'un téléphone, puis arrêtez et réactivez le partage Wi-Fi.";

/** Loopback or missing host: an address only this computer can open. */
export function adresseJoignable(lien: string): boolean {
  try {
    const h = new URL(lien).hostname.replace(/^\[|\]$/g, '');
    return !(h === '' || h === 'localhost' || h === '::1' || h === '0.0.0.0' || /^127\./.test(h));
  } catch {
    return false;
  }
}

type Etat = 'active' | 'consommee' | 'annulee' | 'expiree';

function etatInvitation(statut: string, expireMs: number, maintenant: number): Etat {
  if (statut === 'consommee' || statut === 'annulee' || statut === 'expiree') return statut;
  return expireMs > 0 && maintenant > expireMs ? 'expiree' : 'active';
}

const TEXTES_ETAT: Record<Exclude<Etat, 'active'>, (nom: string) => string> = {
  consommee: (nom) =>
    `Invitation déjà utilisée : ${nom} a rejoint l'équipe avec ce code. Pour un autre appareil, demandez un nouveau code dans « Comptes de l'équipe ».`,
  annulee: (nom) =>
    `Invitation retirée : ce code ne permet plus à ${nom} de rejoindre l'équipe. Un nouveau code se demande dans « Comptes de l'équipe ».`,
  expiree: (nom) =>
    `Invitation expirée (15 minutes passées) : ce code ne permet plus à ${nom} de rejoindre l'équipe. Un nouveau code se demande dans « Comptes de l'équipe ».`,
};

const LIBELLES_ETAT: Record<Exclude<Etat, 'active'>, string> = {
  consommee: 'Utilisée',
  annulee: 'Retirée',
  expiree: 'Expirée',
};

interface Props {
  invitation: Invitation;
  reseau: string;
  /** Its state as the stored list (updated by the server) holds it. */
  statut: string;
  /** The join request of the device that presented this code, if one waits. */
  demande?: DemandeWifi;
}

export function InvitationAffichee({ invitation: inv, reseau, statut, demande }: Props) {
  const c = useCoquille();
  const qr = useMemo(() => encoderQrSvg(inv.lien_local, 200), [inv.lien_local]);
  const patron = String(c.compte?.nom_complet || c.compte?.identifiant || c.utilisateur);
  const [maintenant, setMaintenant] = useState(() => Date.now());
  const expireMs = Number(inv.expire_le_ms) || Date.parse(inv.expire_le) || 0;
  const etat = etatInvitation(statut, expireMs, maintenant);
  const joignable = adresseJoignable(inv.lien_local);

  // Shown as expired the moment it expires, without waiting for another change.
  useEffect(() => {
    if (etat !== 'active' || expireMs <= 0) return;
    const t = setTimeout(() => setMaintenant(Date.now()), Math.max(0, expireMs - Date.now()) + 50);
    return () => clearTimeout(t);
  }, [etat, expireMs]);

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

  const requete = demande && (
    <div className="e-invitation__demande" role="group" aria-label="Demande à accepter">
      <span>{libelleDemande(demande)}</span>
      <DecisionDemande key={demande.id} demande={demande} />
    </div>
  );

  if (etat !== 'active') {
    return (
      <section className="v-carte e-carte" aria-label={`Invitation de ${inv.nom_complet}`}>
        {requete}
        <div className="e-invitation__etat">
          <span className={`e-badge e-badge--${etat}`}>{LIBELLES_ETAT[etat]}</span>
          <p data-testid="etat-invitation">{TEXTES_ETAT[etat](inv.nom_complet)}</p>
        </div>
      </section>
    );
  }

  return (
    <section className="v-carte e-carte" aria-label={`Invitation ${inv.code}`}>
      {requete}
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
            {joignable && (
              <Bouton variante="primaire" onClick={() => void envoyer()}>
                Envoyer sur WhatsApp
              </Bouton>
            )}
          </div>
        </div>
        {joignable ? (
          <figure className="e-qr">
            <img src={qr} width={176} height={176} alt={`QR Code invitation ${inv.code}`} />
            <figcaption>Scanner pour rejoindre</figcaption>
          </figure>
        ) : (
          <p className="v-message v-message--erreur e-sans-reseau" data-testid="sans-reseau">
            {TEXTE_SANS_RESEAU}
          </p>
        )}
      </div>
    </section>
  );
}
