// Owner setup: the draft kept across interruptions, validation, and the creation of
// the owner account with the first business identity.
import { nouvelUuid } from '../commun/aleatoire';
import { lireLocalJson, ecrireLocalJson, retirerLocal } from '../commun/stockage';
import { maintenantIso } from '../commun/temps';
import { requete, transaction } from '../donnees/base';
import { ajouterJournalDans } from '../donnees/journal';
import { fusionnerIdentite, paysParCode, type Structure } from '../donnees/identite';
import type { Compte } from './compte';
import { hacherSecret, hexAleatoire } from './identifiants';

export const CLE_BROUILLON = 'vestra-assistant-draft-v1';

export interface ValeursAssistant {
  etape: 1 | 2;
  identifiant: string;
  nomOrganisme: string;
  paysCode: string;
  villeSignature: string;
  signataireNom: string;
  signataireFonction: string;
}

export const VALEURS_INITIALES: Readonly<ValeursAssistant> = {
  etape: 1,
  identifiant: 'proprietaire',
  nomOrganisme: '',
  paysCode: 'CG',
  villeSignature: 'Brazzaville',
  signataireNom: '',
  signataireFonction: 'Le Directeur',
};

const TEXTES = [
  'identifiant',
  'nomOrganisme',
  'paysCode',
  'villeSignature',
  'signataireNom',
  'signataireFonction',
] as const;

/** Initial values with whatever a readable draft holds applied over them. */
export function lireBrouillon(): ValeursAssistant {
  const valeurs: ValeursAssistant = { ...VALEURS_INITIALES };
  const b = lireLocalJson<Record<string, unknown>>(CLE_BROUILLON);
  if (!b || typeof b !== 'object') return valeurs;
  if (typeof b.etape === 'number') valeurs.etape = b.etape === 2 ? 2 : 1;
  for (const cle of TEXTES) if (typeof b[cle] === 'string') valeurs[cle] = b[cle] as string;
  return valeurs;
}

/** The PIN never goes into the draft: it is not part of these values. */
export function ecrireBrouillon(v: ValeursAssistant): void {
  const { etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction } = v;
  ecrireLocalJson(CLE_BROUILLON, {
    etape,
    identifiant,
    nomOrganisme,
    paysCode,
    villeSignature,
    signataireNom,
    signataireFonction,
  });
}

export function effacerBrouillon(): void {
  retirerLocal(CLE_BROUILLON);
}

export function validerAssistant(identifiant: string, pin: string): string | null {
  if (!identifiant.trim()) return "L'identifiant Propriétaire est obligatoire.";
  if (!/^\d{6}$/.test(pin)) return 'Le code PIN doit comporter exactement 6 chiffres.';
  return null;
}

export function construireIdentite(v: ValeursAssistant): Structure {
  const pays = paysParCode(v.paysCode);
  return fusionnerIdentite({
    nomOrganisme: v.nomOrganisme.trim() || 'Mon Entreprise',
    niveaux: [],
    paysCode: pays.code,
    devise: pays.deviseAffichee,
    mentionsDroite: `${pays.nom}\nDevise : ${pays.deviseAffichee} (${pays.devise})`,
    villeSignature: v.villeSignature.trim() || 'Brazzaville',
    signataireTitre: '',
    signataireNom: v.signataireNom.trim(),
    signataireFonction: v.signataireFonction.trim() || 'Le Responsable',
    afficherLogo: false,
    apposerSignature: false,
    apposerCachet: false,
  });
}

export function construireProprietaire(v: ValeursAssistant, selHex: string, pinHashHex: string): Compte {
  const identifiant = v.identifiant.trim();
  return {
    id: nouvelUuid(),
    identifiant,
    nom_affiche: identifiant,
    nom_complet: v.signataireNom.trim() || identifiant,
    role: 'proprietaire',
    sel_hex: selHex,
    pin_hash_hex: pinHashHex,
    actif: true,
    cree_le: maintenantIso(),
  };
}

export class AssistantDejaFait extends Error {}

/**
 * Creates the owner and the identity, with the "INITIALISATION" journal entry, in one
 * transaction: a failure leaves no half-configured device. Refused when an account
 * already exists (setup finished in another window meanwhile).
 */
export async function creerProprietaire(
  v: ValeursAssistant,
  pin: string,
): Promise<{ compte: Compte; identite: Structure }> {
  const sel = hexAleatoire(16);
  const condensat = await hacherSecret(pin, sel);
  const compte = construireProprietaire(v, sel, condensat);
  const identite = construireIdentite(v);
  await transaction(['comptes', 'parametres', 'journal'], 'readwrite', async (tx) => {
    const existants = await requete(tx.objectStore('comptes').count());
    if (existants > 0) throw new AssistantDejaFait('Un compte existe déjà sur cet appareil.');
    await requete(tx.objectStore('comptes').put(compte));
    await requete(tx.objectStore('parametres').put({ cle: 'structure', valeur: identite }));
    await ajouterJournalDans(tx, compte.identifiant, 'INITIALISATION', 'appareil_maitre', identite.nomOrganisme);
  });
  return { compte, identite };
}
