// Training screen: per-module practice in training mode, the marked evaluation, the
// exam paper and answer key, the certificates and, once every module is passed, the diploma.
import { useCallback, useEffect, useState } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { MODULES } from '../donnees/catalogue';
import type { Module } from '../donnees/types';
import { useCoquille } from '../coquille/contexte';
import { ouvrirApercu } from '../documents/visionneuse';
import { DialogueApprenant } from './DialogueApprenant';
import { DialogueTitre } from './DialogueTitre';
import { documentEpreuve, nomFichierEpreuve, type GenreEpreuve } from './documentsEvaluation';
import { FormulaireEvaluation } from './FormulaireEvaluation';
import {
  LIBELLES_AVANCEMENT,
  NOTE_MAX,
  SEUIL,
  avancement,
  estReussi,
  messageResultat,
  nombreReussis,
  type Correction,
  type ProgresFormation,
} from './notation';
import { APPLICATION } from './produit';
import {
  compterEntrainements,
  enregistrerNomApprenant,
  enregistrerTentative,
  lireNomApprenant,
  lireProgression,
} from './progression';
import { donneesCertificat, donneesDiplome, type DonneesTitre } from './titre';
import './formation.css';

const INFO_DEPART =
  "Le mode formation n'écrit que des fiches d'entraînement isolées : vos données réelles ne sont jamais modifiées.";
const texteErreur = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function EcranFormation() {
  const c = useCoquille();
  const { signalerSurcouche, pratiquerModule, identite, compte, utilisateur } = c;
  const compteId = compte?.id || utilisateur;
  // The results of an account that never chose a name are kept under its full name.
  const nomCompte = compte?.nom_complet?.trim() || compte?.identifiant || utilisateur;
  // undefined while the chosen name is being read: nothing is read or marked before it.
  const [nomChoisi, setNomChoisi] = useState<string | null | undefined>(undefined);
  const apprenant = nomChoisi === undefined ? undefined : nomChoisi || nomCompte;
  // A full name that only repeats the sign-in identifier is no person's name: nothing to propose.
  const nomPropose =
    compte?.nom_complet?.trim() && compte.nom_complet.trim() !== compte.identifiant ? compte.nom_complet.trim() : '';
  /** The name dialog, with what waits for the name. */
  const [demandeNom, setDemandeNom] = useState<{ suite?: (nom: string) => void } | null>(null);
  const [progres, setProgres] = useState<Record<string, ProgresFormation>>({});
  const [entrainements, setEntrainements] = useState<Record<string, number>>({});
  const [info, setInfo] = useState<string | null>(INFO_DEPART);
  const [evaluation, setEvaluation] = useState<Module | null>(null);
  const [titre, setTitre] = useState<Omit<DonneesTitre, 'orientation'> | null>(null);
  // The paper opened over the evaluation takes the back action; the form takes it back after.
  const [retourEvaluation, setRetourEvaluation] = useState(0);

  useEffect(() => {
    let actif = true;
    setNomChoisi(undefined);
    lireNomApprenant(compteId)
      .then((nom) => {
        if (actif) setNomChoisi(nom);
      })
      .catch(() => {
        if (actif) setNomChoisi(null);
      });
    return () => {
      actif = false;
    };
  }, [compteId]);

  useEffect(() => {
    if (apprenant === undefined) return;
    let actif = true;
    lireProgression(apprenant)
      .then((p) => {
        // An attempt marked while the store was being read is newer than what it read.
        if (actif) setProgres((avant) => ({ ...p, ...avant }));
      })
      .catch((e) => {
        if (actif) setInfo(`Lecture de la progression impossible : ${texteErreur(e)}`);
      });
    compterEntrainements(MODULES)
      .then((n) => {
        if (actif) setEntrainements(n);
      })
      .catch(() => {
        /* the counts stay at 0 */
      });
    return () => {
      actif = false;
    };
  }, [apprenant]);

  const signalerRetour = useCallback((fermer: () => void) => signalerSurcouche('apercu', fermer), [signalerSurcouche]);
  const fermerEvaluation = useCallback(() => setEvaluation(null), []);
  const fermerTitre = useCallback(() => setTitre(null), []);
  const fermerNom = useCallback(() => setDemandeNom(null), []);

  /** Runs what needs the learner's name, asking for it first when the account never chose one. */
  const avecNom = (suite: (nom: string) => void) => {
    if (apprenant === undefined) return;
    if (nomChoisi) suite(apprenant);
    else setDemandeNom({ suite });
  };
  const validerNom = async (nom: string) => {
    const ancien = apprenant ?? nomCompte;
    const propre = await enregistrerNomApprenant(compteId, nom, ancien);
    if (propre !== ancien) setProgres({});
    setNomChoisi(propre);
    const suite = demandeNom?.suite;
    setDemandeNom(null);
    suite?.(propre);
  };

  const ouvrirEpreuve = (genre: GenreEpreuve, module: Module, surFermeture?: () => void) => {
    ouvrirApercu({
      surFermeture,
      typeDocument: 'fiche',
      orientation: 'portrait',
      memoriser: false,
      construire: (orientation) =>
        documentEpreuve({
          genre,
          module,
          apprenant: apprenant ?? nomCompte,
          note: progres[module.id]?.note,
          identite,
          orientation,
        }),
      nomFichierPdf: () => nomFichierEpreuve(genre, module.id),
      nomFichierPartage: () => nomFichierEpreuve(genre, module.id),
      messagesRepli: {
        impression: 'Impression prête.',
        enregistrement: 'Document PDF enregistré.',
        ouverture: 'Document PDF ouvert.',
      },
      coquille: { signalerSurcouche },
    });
  };

  const noter = async (module: Module, correction: Correction) => {
    if (apprenant === undefined) return;
    try {
      const p = await enregistrerTentative(apprenant, module.id, correction.score);
      setProgres((avant) => ({ ...avant, [module.id]: p }));
      setInfo(messageResultat(module.nom, correction));
    } catch (e) {
      setInfo(`Enregistrement de l'évaluation impossible : ${texteErreur(e)}`);
    }
    setEvaluation(null);
  };

  const reussis = nombreReussis(
    MODULES.map((m) => m.id),
    progres,
  );
  return (
    <div className="f-ecran">
      <section className="f-entete">
        <h2>Formation officielle — {APPLICATION}</h2>
        <p className="v-doux" data-testid="progression">
          Apprenant : <strong>{apprenant ?? nomCompte}</strong> · Progression : {reussis} module(s) réussi(s) sur{' '}
          {MODULES.length} (seuil de réussite : {SEUIL}/{NOTE_MAX}).
        </p>
        {nomChoisi !== undefined && (
          <div>
            <Bouton variante="discret" className="f-changer-nom" onClick={() => setDemandeNom({})}>
              {nomChoisi ? 'Changer le nom sur les certificats' : 'Choisir le nom sur les certificats'}
            </Bouton>
          </div>
        )}
      </section>
      {info && (
        <div className="v-message v-message--info f-info" role="status">
          <span>{info}</span>
          <Bouton variante="discret" onClick={() => setInfo(null)}>
            Fermer
          </Bouton>
        </div>
      )}

      <div className="f-grille">
        {MODULES.map((m) => {
          const p = progres[m.id];
          const etat = avancement(p);
          const reussi = estReussi(p?.note);
          return (
            <section key={m.id} className="v-carte f-module" aria-label={m.nom}>
              <div className="f-module__titre">
                <h3>{m.nom}</h3>
                <span className={`f-badge f-badge--${etat}`}>{LIBELLES_AVANCEMENT[etat]}</span>
              </div>
              <p className="v-doux">
                Exercice guidé sur « {m.objetCentral} » ·{' '}
                <span className="f-insecable">Fiches d'entraînement créées : {entrainements[m.id] ?? 0}</span> ·{' '}
                <span className="f-insecable">
                  Note : {typeof p?.note === 'number' ? `${p.note}/${NOTE_MAX}` : 'À évaluer'}
                </span>
              </p>
              <div className="f-actions">
                {/* A team device works on the principal's data, where practice records never show. */}
                {!c.modeSecondaire && (
                  <Bouton variante="primaire" icone="formation" onClick={() => pratiquerModule(m.id)}>
                    S'entraîner en mode formation
                  </Bouton>
                )}
                <Bouton onClick={() => avecNom(() => setEvaluation(m))}>Passer l'évaluation (/{NOTE_MAX})</Bouton>
                <Bouton icone="imprimer" onClick={() => ouvrirEpreuve('sujet', m)}>
                  Sujet PDF
                </Bouton>
                {reussi && (
                  <>
                    <Bouton icone="imprimer" onClick={() => ouvrirEpreuve('corrige', m)}>
                      Corrigé PDF
                    </Bouton>
                    <Bouton onClick={() => avecNom((nom) => setTitre(donneesCertificat(m, p, nom)))}>
                      Certificat officiel
                    </Bouton>
                  </>
                )}
              </div>
            </section>
          );
        })}
      </div>

      {reussis === MODULES.length && (
        <section className="v-carte f-diplome" aria-label="Diplôme officiel VESTRA">
          <h3>Diplôme officiel VESTRA de fin de formation acquis</h3>
          <p>
            Tous les {MODULES.length} modules ont atteint le seuil de {SEUIL}/{NOTE_MAX}.
          </p>
          <div>
            <Bouton variante="primaire" onClick={() => avecNom((nom) => setTitre(donneesDiplome(nom)))}>
              Ouvrir le diplôme officiel VESTRA
            </Bouton>
          </div>
        </section>
      )}

      {evaluation && (
        <FormulaireEvaluation
          key={evaluation.id}
          module={evaluation}
          ouvrirSujet={() => ouvrirEpreuve('sujet', evaluation, () => setRetourEvaluation((n) => n + 1))}
          jetonRetour={retourEvaluation}
          surCorrection={(correction) => noter(evaluation, correction)}
          onFermer={fermerEvaluation}
          signalerRetour={signalerRetour}
        />
      )}
      {demandeNom && (
        <DialogueApprenant
          initial={nomChoisi || nomPropose}
          avecSuite={demandeNom.suite !== undefined}
          onValider={validerNom}
          onFermer={fermerNom}
          signalerRetour={signalerRetour}
        />
      )}
      {titre && <DialogueTitre titre={titre} onFermer={fermerTitre} signalerRetour={signalerRetour} />}
    </div>
  );
}
