// Saving the record form: the role and the checks first, then the write (the local store
// or the principal's channel), then what the screen shows after a refusal, a conflict or
// a success.
import type { Fiche, Module } from '../donnees/types';
import { evaluerCalcules } from '../donnees/catalogue';
import { useCoquille } from '../coquille/contexte';
import { enregistrer, type ContexteEcriture } from './canal';
import { controlerValeurs, effacerBrouillon, ficheAEnregistrer } from './formulaire';
import type { FormulaireModuleEtat } from './useFormulaireModule';

interface Parametres {
  module: Module;
  ecriture: ContexteEcriture;
  peutEcrire: boolean;
  formulaire: FormulaireModuleEtat;
  informer: (message: string) => void;
  allerListe: () => void;
  /** The record as saved (absent when the answer did not carry it). */
  surEnregistre: (fiche: Fiche | undefined) => void;
}

/** Answers the save of the form as it is now; every press may call it, even while one runs. */
export function useEnregistrementFormulaire({
  module,
  ecriture,
  peutEcrire,
  formulaire,
  informer,
  allerListe,
  surEnregistre,
}: Parametres): () => Promise<void> {
  const { donneesModifiees, ajouterConflits } = useCoquille();

  return async () => {
    if (!peutEcrire) {
      informer('Rôle Lecteur : enregistrement refusé (lecture seule).');
      return;
    }
    const actuelles = formulaire.valeursActuelles();
    const controle = controlerValeurs(module, evaluerCalcules(module, actuelles));
    if (Object.keys(controle).length > 0) {
      formulaire.montrerErreurs(controle);
      return;
    }
    const edition = formulaire.idEdite;
    const op = formulaire.identiteEnregistrement();
    const r = await enregistrer(
      ecriture,
      { ...ficheAEnregistrer(module, actuelles, edition), id: op.id, op_uuid: op.op_uuid },
      edition ? formulaire.baseVersion : null,
    );
    if (!r.ok) {
      informer(r.message ?? 'Enregistrement non appliqué.');
      // A conflict is settled in the resolution window: the edit is given up. Otherwise the form stays as typed.
      if (r.conflit) {
        if (r.entreeConflit) ajouterConflits([r.entreeConflit]);
        formulaire.clore();
        allerListe();
      } else {
        formulaire.fermerDialogue();
      }
      return;
    }
    if (!edition) effacerBrouillon(module.id, ecriture.formation);
    informer(r.message ?? (edition ? 'Modifications enregistrées.' : 'Enregistrement créé avec succès.'));
    formulaire.clore();
    surEnregistre(r.record as Fiche | undefined);
    donneesModifiees();
    allerListe();
  };
}
