// Record form, record sheet and cash-in rules, without React: defaults and drafts,
// checks before saving, the sheet's line pairing, the WhatsApp summary and the cash
// movement generated from a sale.
import type { EntreeConflit } from '../donnees/conflits';
import { nouvelUuid } from '../commun/aleatoire';
import { ecrireLocalJson, lireLocalJson, retirerLocal } from '../commun/stockage';
import { maintenantIso } from '../commun/temps';
import { evaluerCalcules } from '../donnees/catalogue';
import type { Champ, Fiche, Module, Valeurs } from '../donnees/types';
import {
  DEVISE_DEFAUT,
  dateDuJour,
  estChampMontant,
  formaterMontant,
  formaterValeur,
  validerDate,
  texteSur,
} from '../donnees/format';
import { libelleResume } from '../donnees/libelles';

// ------------------------------------------------------------- choice lists

// The catalogue carries no choice lists; these are the ones the forms offer. The first
// option is the value of a new record. Status values read by the indicators ("Actif",
// "Annulée", "Stock bas") and the cash-in values ("Entrée", "Espèces", "Validé") are among them.
const MODES = ['Espèces', 'Mobile Money', 'Virement', 'Chèque', 'Carte bancaire', 'Crédit'];
export const OPTIONS_CHAMPS: Readonly<Record<string, Readonly<Record<string, readonly string[]>>>> = {
  module1: {
    mode_reglement: MODES,
    statut: ['Actif', 'Payé', 'Partiel', 'En attente', 'Annulée'],
  },
  module2: {
    segment: ['Particulier', 'Entreprise', 'Revendeur', 'Administration', 'Association'],
    statut: ['Actif', 'Suspendu', 'Archivé'],
  },
  module3: {
    categorie: ['Marchandise', 'Matière première', 'Fourniture', 'Équipement', 'Service'],
    statut: ['Actif', 'Stock bas', 'Annulée'],
  },
  module4: {
    type_mouvement: ['Entrée', 'Sortie'],
    mode_paiement: MODES,
    statut: ['Actif', 'Validé', 'En attente', 'Annulée'],
  },
  module5: {
    categorie: [
      'Achats',
      'Transport',
      'Loyer',
      'Salaires',
      'Électricité et eau',
      'Communication',
      'Entretien',
      'Autres',
    ],
    statut: ['Actif', 'Payé', 'En attente', 'Annulée'],
  },
};

/** The module with the choice lists of its select and status fields (descriptor options win). */
export function avecOptions(module: Module): Module {
  const options = OPTIONS_CHAMPS[module.id];
  if (!options) return module;
  return {
    ...module,
    champs: module.champs.map((c) =>
      (c.type === 'select' || c.type === 'statut') && !c.options?.length && options[c.cle]
        ? { ...c, options: [...options[c.cle]] }
        : c,
    ),
  };
}

// ------------------------------------------------------------- defaults and drafts

export function cleBrouillon(moduleId: string, formation: boolean): string {
  return `vestra-draft-${moduleId}-${formation ? 'form' : 'op'}`;
}

export function valeurParDefaut(champ: Champ, maintenant: Date = new Date()): unknown {
  if (champ.auto) return champ.auto(maintenant);
  if (champ.type === 'date') return dateDuJour(maintenant);
  if ((champ.type === 'select' || champ.type === 'statut') && champ.options?.length) return champ.options[0];
  return '';
}

/** Values of a new form: the draft's typed values, defaults for the rest. */
export function valeursNouvelles(module: Module, brouillon: unknown, maintenant: Date = new Date()): Valeurs {
  const b = brouillon && typeof brouillon === 'object' && !Array.isArray(brouillon) ? (brouillon as Valeurs) : {};
  const valeurs: Valeurs = {};
  for (const c of module.champs) {
    const v = b[c.cle];
    valeurs[c.cle] = v === undefined || v === null || v === '' ? valeurParDefaut(c, maintenant) : v;
  }
  return valeurs;
}

export function lireBrouillon(moduleId: string, formation: boolean): unknown {
  return lireLocalJson(cleBrouillon(moduleId, formation));
}

export function ecrireBrouillon(moduleId: string, formation: boolean, valeurs: Valeurs): void {
  ecrireLocalJson(cleBrouillon(moduleId, formation), valeurs);
}

export function effacerBrouillon(moduleId: string, formation: boolean): void {
  retirerLocal(cleBrouillon(moduleId, formation));
}

/** Values of the form opened on a stored record. */
export function valeursEdition(module: Module, fiche: Fiche): Valeurs {
  const valeurs: Valeurs = { id: fiche.id };
  for (const c of module.champs) valeurs[c.cle] = fiche[c.cle] ?? '';
  return valeurs;
}

export function versionDeBase(fiche: Valeurs): number {
  const v = Number(fiche.version_enregistrement);
  return Number.isFinite(v) && v > 0 ? v : 1;
}

// ------------------------------------------------------------- checks

const vide = (v: unknown) => texteSur(v).trim() === '';

export const champAffiche = (c: Champ, vue: Valeurs) => !c.afficheSi || c.afficheSi(vue);

/** Messages per field of the computed view; empty when the record may be saved. */
export function controlerValeurs(module: Module, vue: Valeurs): Record<string, string> {
  const erreurs: Record<string, string> = {};
  for (const c of module.champs) {
    if (!champAffiche(c, vue)) continue;
    const v = vue[c.cle];
    if (c.obligatoire && vide(v)) {
      erreurs[c.cle] = `Le champ « ${c.libelle} » est obligatoire.`;
    } else if (c.type === 'date' && !vide(v)) {
      const r = validerDate(texteSur(v));
      if (!r.valide) erreurs[c.cle] = r.erreur ?? '';
    } else if ((c.type === 'entier' || c.type === 'montant') && !vide(v) && Number(v) < 0) {
      erreurs[c.cle] = `Le champ « ${c.libelle} » ne peut pas être négatif.`;
    }
  }
  return erreurs;
}

/** What is saved: the computed view, never a sample any more, with the edited id. */
export function ficheAEnregistrer(module: Module, valeurs: Valeurs, idEdite: string | null): Valeurs {
  const fiche: Valeurs = { ...evaluerCalcules(module, valeurs), est_exemple: false };
  if (idEdite) fiche.id = idEdite;
  else delete fiche.id;
  return fiche;
}

// ------------------------------------------------------------- the write channel of a secondary device

export interface RequeteEcriture {
  type: 'upsert' | 'delete';
  table: string;
  record?: Valeurs;
  base_version?: number;
  id?: string;
}

export interface ReponseEcriture {
  ok?: boolean;
  conflit?: boolean;
  horsLigne?: boolean;
  message?: string;
  record?: Valeurs;
}

export function requeteEnregistrement(table: string, valeurs: Valeurs, baseVersion: number | null): RequeteEcriture {
  const maintenant = maintenantIso();
  const record: Valeurs = {
    ...valeurs,
    id: typeof valeurs.id === 'string' && valeurs.id ? valeurs.id : nouvelUuid(),
    // The form's own operation id when it gives one, so a repeated press is the same change.
    op_uuid: typeof valeurs.op_uuid === 'string' && valeurs.op_uuid ? valeurs.op_uuid : nouvelUuid(),
    version_enregistrement: baseVersion === null ? 1 : baseVersion + 1,
    cree_le: maintenant,
    modifie_le: maintenant,
    est_formation: false,
  };
  const requete: RequeteEcriture = { type: 'upsert', table, record };
  if (baseVersion !== null) requete.base_version = baseVersion;
  return requete;
}

export interface ResultatEcriture {
  ok: boolean;
  message?: string;
  record?: Valeurs;
  conflit?: boolean;
  /** A conflict met on this device's own store, for the shell's dialog. */
  entreeConflit?: EntreeConflit;
}

/** Reads the principal's answer to a save. */
export function lireReponseEnregistrement(
  reponse: ReponseEcriture | null | undefined,
  envoye: Valeurs,
): ResultatEcriture {
  const r = reponse ?? {};
  if (r.conflit) {
    return {
      ok: false,
      conflit: true,
      message: r.message || 'Conflit détecté : choisissez la version dans la fenêtre de résolution.',
    };
  }
  if (r.horsLigne) {
    return {
      ok: true,
      record: envoye,
      message: r.message || 'Hors ligne : fiche enregistrée en brouillon et mise en attente de synchronisation.',
    };
  }
  if (r.ok) return { ok: true, record: r.record ?? envoye, message: r.message || undefined };
  return { ok: false, message: r.message || "Enregistrement refusé par l'appareil maître." };
}

// ------------------------------------------------------------- record sheet

/** Sheet lines: long fields alone, short ones in pairs in field order. */
export function lignesFiche(module: Module, fiche: Valeurs, devise = DEVISE_DEFAUT): string[][] {
  const lignes: string[][] = [];
  let attente: string | null = null;
  for (const c of module.champs) {
    const long = c.type === 'textarea' || formaterValeur(c, fiche[c.cle], devise).length > 26;
    if (long) {
      if (attente !== null) lignes.push([attente]);
      attente = null;
      lignes.push([c.cle]);
    } else if (attente === null) {
      attente = c.cle;
    } else {
      lignes.push([attente, c.cle]);
      attente = null;
    }
  }
  if (attente !== null) lignes.push([attente]);
  return lignes;
}

/** Value of the sheet heading: the first list column, or the start of the id. */
export function titreFiche(module: Module, fiche: Valeurs): string {
  const v = fiche[module.colonnes[0]];
  return vide(v) ? texteSur(fiche.id).slice(0, 8) : texteSur(v);
}

export function resumeWhatsApp(module: Module, fiche: Valeurs, nomOrganisme: string, devise = DEVISE_DEFAUT): string {
  const lignes = [`*${nomOrganisme} — ${module.objetCentral}*`];
  for (const c of module.champs) {
    if (estChampMontant(c.cle, c.type) || !vide(fiche[c.cle])) {
      lignes.push(`- ${libelleResume(c)} : ${formaterValeur(c, fiche[c.cle], devise)}`);
    }
  }
  return lignes.join('\n');
}

// ------------------------------------------------------------- cash-in of a sale

export type Encaissement = { ok: true; montant: number; mouvement: Valeurs } | { ok: false; message: string };

export function mouvementEncaissement(vente: Valeurs, maintenant: Date = new Date()): Encaissement {
  const verse = vente.montant_verse;
  const brut = vide(verse) || Number(verse) === 0 ? vente.montant_total : verse;
  const montant = vide(brut) ? 0 : Number(brut);
  if (!(montant > 0)) return { ok: false, message: 'Aucun montant à encaisser pour cette vente.' };
  const r = vide(vente.numero) ? texteSur(vente.id).slice(0, 8) : texteSur(vente.numero);
  const client = vide(vente.client_nom) ? 'Client' : texteSur(vente.client_nom);
  return {
    ok: true,
    montant,
    mouvement: {
      reference_mvt: `CAI-${r}`,
      date_mvt: dateDuJour(maintenant),
      type_mouvement: 'Entrée',
      mode_paiement: vide(vente.mode_reglement) ? 'Espèces' : texteSur(vente.mode_reglement),
      motif: `Encaissement ${r} — ${client}`,
      montant_mvt: montant,
      statut: 'Validé',
      observations: `Généré depuis la vente ${r}.`,
      est_exemple: false,
    },
  };
}

export function messageEncaissement(montant: number, devise = DEVISE_DEFAUT): string {
  return `Encaissement de ${formaterMontant(montant, devise)} enregistré dans Caisse et encaissements.`;
}

export const MSG_FICHE_MODIFIEE_AILLEURS =
  "Cette fiche vient d'être modifiée sur un autre appareil : en enregistrant, vous choisirez la version à garder.";

/** Whether the record an open form edits was saved again since the form opened. */
export function ficheModifieeAilleurs(fiches: readonly Fiche[] | null, id: string | null, base: number): boolean {
  if (!fiches || id === null) return false;
  const f = fiches.find((x) => x.id === id);
  const v = f?.version_enregistrement;
  return typeof v === 'number' && v > base;
}
