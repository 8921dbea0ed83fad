// Collaborator accounts and their 15-minute invitations: identifiers from names, codes,
// checks, the WhatsApp message. Pure, except the stored list's read and write.
import { octetsAleatoires } from '../commun/aleatoire';
import { requete, transaction } from '../donnees/base';

export const DUREE_INVITATION_MS = 900000;
export const MAX_INVITATIONS = 30;
export const CLE_INVITATIONS = 'invitations_equipe';

export type StatutInvitation = 'active' | 'consommee' | 'annulee' | 'reservee' | 'expiree';

export interface Invitation {
  code: string;
  collaborateur_id: string;
  identifiant: string;
  nom_complet: string;
  telephone_whatsapp: string;
  lien_local: string;
  cree_le: string;
  expire_le: string;
  expire_le_ms: number;
  express: boolean;
  statut: StatutInvitation | string;
}

/** Six digits from a 32-bit secure random number. */
export function genererCodeInvitation(): string {
  const o = octetsAleatoires(4);
  const n = ((o[0] << 24) | (o[1] << 16) | (o[2] << 8) | o[3]) >>> 0;
  return String(n % 1000000).padStart(6, '0');
}

const sansBarresFinales = (base: string) => base.replace(/\/+$/, '');

export function lienInvitation(base: string, code: string, express: boolean): string {
  return `${sansBarresFinales(base)}/rejoindre-equipe?invite=${code}${express ? '&express=1' : ''}`;
}

export function creerInvitation(
  compte: { id: string; identifiant: string; nom_complet: string },
  telephone: string,
  base: string,
  express: boolean,
  maintenant: Date = new Date(),
  code: string = genererCodeInvitation(),
): Invitation {
  const expire = maintenant.getTime() + DUREE_INVITATION_MS;
  return {
    code,
    collaborateur_id: compte.id,
    identifiant: compte.identifiant,
    nom_complet: compte.nom_complet,
    telephone_whatsapp: telephone,
    lien_local: lienInvitation(base, code, express),
    cree_le: maintenant.toISOString(),
    expire_le: new Date(expire).toISOString(),
    expire_le_ms: expire,
    express,
    statut: 'active',
  };
}

export function validerInvitation(
  inv: Pick<Invitation, 'statut' | 'expire_le' | 'code'>,
  code: string,
  maintenant: Date = new Date(),
): { valide: true } | { valide: false; raison: string } {
  if (inv.statut === 'annulee') return { valide: false, raison: 'Cette invitation a été annulée.' };
  if (inv.statut === 'consommee') return { valide: false, raison: 'Cette invitation a déjà été utilisée.' };
  if (maintenant.getTime() > Date.parse(inv.expire_le)) {
    return {
      valide: false,
      raison: 'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.',
    };
  }
  if (inv.code !== code.trim()) return { valide: false, raison: "Code d'invitation incorrect." };
  return { valide: true };
}

/** A free sign-in identifier made from a name: plain letters and digits joined by "_". */
export function identifiantDepuisNom(nom: string, comptes: readonly { identifiant?: unknown }[]): string {
  const base =
    nom
      .normalize('NFD')
      .replace(/[\u0300-\u036f]/g, '')
      .toLowerCase()
      .replace(/[^a-z0-9]+/g, '_')
      .replace(/^_+|_+$/g, '')
      .slice(0, 20) || 'equipier';
  const pris = new Set(comptes.map((c) => String(c.identifiant ?? '').toLowerCase()));
  if (!pris.has(base)) return base;
  for (let n = 2; ; n++) if (!pris.has(`${base}_${n}`)) return `${base}_${n}`;
}

const deuxChiffres = (n: number) => String(n).padStart(2, '0');

export function messageInvitationWhatsApp(produit: string, inv: Invitation, reseau: string, patron: string): string {
  const fin = new Date(inv.expire_le);
  const heure = `${deuxChiffres(fin.getHours())}:${deuxChiffres(fin.getMinutes())}`;
  const wifi = reseau.trim() || 'le même Wi-Fi ou le partage de connexion du patron';
  return [
    "*VESTRA | Rejoindre l'équipe en 3 gestes*",
    '',
    `Bonjour *${inv.nom_complet}*,`,
    '',
    `Votre accès collaborateur à *${produit}* est prêt.`,
    '',
    `*1.* Connectez votre appareil à *${wifi}*.`,
    `*2.* Ouvrez *${produit}*, touchez *Rejoindre mon équipe* et tapez le code à 6 chiffres : *${inv.code}* (valable 15 minutes jusqu'à ${heure}).`,
    `*3.* ${patron} appuie sur *Accepter* sur son écran : vos données sont immédiatement synchronisées.`,
  ].join('\n');
}

/** A new invitation goes in front; the oldest beyond 30 is dropped. */
export const avecInvitation = (liste: readonly Invitation[], inv: Invitation) =>
  [inv, ...liste].slice(0, MAX_INVITATIONS);

/** Every invitation with that code becomes used. */
export const consommer = (liste: readonly Invitation[], code: string) =>
  liste.map((i) => (i.code === code ? { ...i, statut: 'consommee' } : i));

export async function lireInvitations(): Promise<Invitation[] | null> {
  const ligne = await transaction(['meta'], 'readonly', (tx) =>
    requete(tx.objectStore('meta').get(CLE_INVITATIONS) as IDBRequest<{ valeur?: unknown } | undefined>),
  );
  return Array.isArray(ligne?.valeur) ? (ligne.valeur as Invitation[]) : null;
}

export function ecrireInvitations(liste: readonly Invitation[]): Promise<unknown> {
  return transaction(['meta'], 'readwrite', (tx) =>
    requete(tx.objectStore('meta').put({ cle: CLE_INVITATIONS, valeur: [...liste] })),
  );
}
