// State of the record form: values, the record edited (none for a new one), the checks'
// messages, the dirty flag and the unsaved-changes dialog. A new form and an edit start
// through the same reset.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { Fiche, Module, Valeurs } from '../donnees/types';
import { nouvelUuid } from '../commun/aleatoire';
import { copieTable } from '../donnees/cacheTables';
import { evaluerCalcules } from '../donnees/catalogue';
import { useCoquille } from '../coquille/contexte';
import { ecrireBrouillon, lireBrouillon, valeursEdition, valeursNouvelles, versionDeBase } from './formulaire';

/** Identifiers every press of "Enregistrer" on one form carries. */
export interface OperationFormulaire {
  id: string;
  op_uuid: string;
}

export interface FormulaireModuleEtat {
  valeurs: Valeurs;
  /** The values with their computed fields. */
  vueCalculee: Valeurs;
  erreurs: Record<string, string>;
  /** null for a new record. */
  idEdite: string | null;
  /** Version of the edited record the save is based on. */
  baseVersion: number;
  modifie: boolean;
  dialogueQuitter: boolean;
  /** The values as typed up to now, even before the next render. */
  valeursActuelles: () => Valeurs;
  commencerNouveau: () => void;
  commencerEdition: (fiche: Fiche) => void;
  changerValeur: (cle: string, valeur: unknown) => void;
  identiteEnregistrement: () => OperationFormulaire;
  montrerErreurs: (erreurs: Record<string, string>) => void;
  fermerDialogue: () => void;
  /** "Retour" or "Annuler": the dialog when something was typed, else back to the list. */
  quitter: () => void;
  /** Leaves without saving; the draft of a new record stays. */
  abandonner: () => void;
  /** After a save or a conflict: nothing left to guard, no record edited. */
  clore: () => void;
  /** Reopens the module in training mode; the typed values are in the draft already. */
  pratiquer: () => void;
}

export function useFormulaireModule(module: Module, formation: boolean, allerListe: () => void): FormulaireModuleEtat {
  const { signalerFormulaireModifie, pratiquerModule } = useCoquille();
  const [valeurs, setValeurs] = useState<Valeurs>({});
  const [idEdite, setIdEdite] = useState<string | null>(null);
  const [baseVersion, setBaseVersion] = useState(1);
  const [erreurs, setErreurs] = useState<Record<string, string>>({});
  const [modifie, setModifie] = useState(false);
  const [dialogueQuitter, setDialogueQuitter] = useState(false);
  const valeursRef = useRef(valeurs);
  valeursRef.current = valeurs;
  const operation = useRef<OperationFormulaire | null>(null);

  // While the form holds unsaved changes, the shell holds navigation to other screens.
  useEffect(() => {
    signalerFormulaireModifie(modifie);
  }, [signalerFormulaireModifie, modifie]);
  useEffect(
    () => () => {
      signalerFormulaireModifie(false);
    },
    [signalerFormulaireModifie],
  );

  const vueCalculee = useMemo(() => evaluerCalcules(module, valeurs), [module, valeurs]);

  const reinitialiser = (depart: Valeurs, edite: Fiche | null) => {
    setValeurs(depart);
    operation.current = { id: edite?.id ?? nouvelUuid(), op_uuid: nouvelUuid() };
    setIdEdite(edite?.id ?? null);
    setBaseVersion(edite ? versionDeBase(edite) : 1);
    setErreurs({});
    setModifie(false);
    setDialogueQuitter(false);
  };

  const commencerNouveau = () => reinitialiser(valeursNouvelles(module, lireBrouillon(module.id, formation)), null);

  const commencerEdition = (f: Fiche) => {
    // The freshest copy of the record: another tab may have changed it since the list was drawn.
    const actuelle = copieTable(module.table)?.find((x) => x.id === f.id) ?? f;
    reinitialiser(valeursEdition(module, actuelle), actuelle);
  };

  const changerValeur = (cle: string, v: unknown) => {
    const suivantes = { ...valeursRef.current, [cle]: v };
    valeursRef.current = suivantes;
    setValeurs(suivantes);
    setModifie(true);
    if (erreurs[cle])
      setErreurs((e) => {
        const r = { ...e };
        delete r[cle];
        return r;
      });
    if (idEdite === null) ecrireBrouillon(module.id, formation, suivantes);
  };

  // Every press of "Enregistrer" on this form carries the same id and operation id: a
  // second press while the first save runs replays it instead of adding a record.
  const identiteEnregistrement = () => (operation.current ??= { id: idEdite ?? nouvelUuid(), op_uuid: nouvelUuid() });

  const montrerErreurs = (e: Record<string, string>) => {
    setErreurs(e);
    setDialogueQuitter(false);
  };

  const clore = () => {
    setModifie(false);
    setDialogueQuitter(false);
    setIdEdite(null);
    setErreurs({});
  };

  return {
    valeurs,
    vueCalculee,
    erreurs,
    idEdite,
    baseVersion,
    modifie,
    dialogueQuitter,
    valeursActuelles: () => valeursRef.current,
    commencerNouveau,
    commencerEdition,
    changerValeur,
    identiteEnregistrement,
    montrerErreurs,
    fermerDialogue: () => setDialogueQuitter(false),
    quitter: () => {
      if (modifie) setDialogueQuitter(true);
      else allerListe();
    },
    abandonner: () => {
      clore();
      allerListe();
    },
    clore,
    pratiquer: () => {
      setModifie(false);
      signalerFormulaireModifie(false);
      pratiquerModule(module.id);
    },
  };
}
