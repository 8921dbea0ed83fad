// Module screen: one generic screen for the five business modules, driven by the
// module descriptor. Three views: list, record form, record sheet.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { Fiche, Module, Valeurs } from '../donnees/types';
import { nouvelUuid } from '../commun/aleatoire';
import { useCoquille } from '../coquille/contexte';
import { Bouton } from '../commun/ui/Bouton';
import { Dialogue } from '../commun/ui/Dialogue';
import {
  demandeFiche,
  demandeListe,
  demandeSelection,
  demandeVierge,
  envoyerWhatsApp,
  fermerDocument,
  imprimerDemande,
  ouvrirApercu,
  type DemandeDocument,
} from './actionsDocuments';
import {
  copieEnregistree,
  copieSupprimee,
  copieTable,
  prechargerTables,
  relireTable,
  vueMemorisee,
} from '../donnees/cacheTables';
import { TABLES_MODULES, evaluerCalcules } from '../donnees/catalogue';
import { enregistrer, supprimer, type ContexteEcriture } from './canal';
import { FicheModule } from './FicheModule';
import { FormulaireModule } from './FormulaireModule';
import {
  avecOptions,
  controlerValeurs,
  ecrireBrouillon,
  effacerBrouillon,
  ficheAEnregistrer,
  lireBrouillon,
  messageEncaissement,
  mouvementEncaissement,
  resumeWhatsApp,
  valeursEdition,
  valeursNouvelles,
  versionDeBase,
} from './formulaire';
import {
  ecrireContexteListe,
  filtrerFiches,
  libelleEnregistrement,
  lireContexteListe,
  normaliserRecherche,
  preparerFiches,
  texteRecherche,
  trierFiches,
  type ContexteListe,
} from './liste';
import { ListeModule } from './ListeModule';
import './modules.css';

type Vue = 'liste' | 'formulaire' | 'fiche';

interface Suppression {
  ids: string[];
  libelle: string;
}

export function EcranModule({ module }: { module: Module }) {
  const c = useCoquille();
  // Entering another module or switching the training mode starts the screen afresh.
  return <EcranModuleInterne key={`${module.id}-${c.modeFormation ? 'formation' : 'reel'}`} module={module} />;
}

/** Window narrower than 640 px. */
function useTelephone(): boolean {
  const requete = '(max-width: 639px)';
  const [t, setT] = useState(() => typeof window !== 'undefined' && window.matchMedia?.(requete).matches === true);
  useEffect(() => {
    const mq = window.matchMedia?.(requete);
    if (!mq) return;
    const surChangement = () => setT(mq.matches);
    surChangement();
    mq.addEventListener('change', surChangement);
    return () => mq.removeEventListener('change', surChangement);
  }, []);
  return t;
}

function EcranModuleInterne({ module: descripteur }: { module: Module }) {
  const c = useCoquille();
  const module = useMemo(() => avecOptions(descripteur), [descripteur]);
  const formation = c.modeFormation;
  const devise = c.identite.devise || 'FCFA';
  const { peutEcrire, peutSupprimer } = c.capacites;
  const telephone = useTelephone();
  const ecriture: ContexteEcriture = useMemo(
    () => ({
      table: module.table,
      utilisateur: c.utilisateur,
      formation,
      secondaire: c.modeSecondaire,
    }),
    [module.table, c.utilisateur, formation, c.modeSecondaire],
  );

  const [vue, setVue] = useState<Vue>('liste');
  const [fiches, setFiches] = useState<Fiche[] | null>(() => {
    const copie = copieTable(descripteur.table);
    return copie ? vueMemorisee(copie, `prep-${formation}`, () => preparerFiches(copie, formation)) : null;
  });
  const [contexte, setContexte] = useState<ContexteListe>(() => lireContexteListe(module));
  const [selection, setSelection] = useState<Set<string>>(() => new Set());
  const [message, setMessage] = useState<string | null>(null);
  const [outilsOuverts, setOutilsOuverts] = useState(false);
  const [actionsTel, setActionsTel] = useState<Fiche | null>(null);
  const [suppression, setSuppression] = useState<Suppression | null>(null);
  const [ficheOuverte, setFicheOuverte] = useState<Fiche | null>(null);

  const [valeurs, setValeurs] = useState<Valeurs>({});
  const [idEdite, setIdEdite] = useState<string | null>(null);
  const [baseVersion, setBaseVersion] = useState(1);
  const [erreurs, setErreurs] = useState<Record<string, string>>({});
  const [modifie, setModifie] = useState(false);
  const [dialogueQuitter, setDialogueQuitter] = useState(false);

  const contexteRef = useRef(contexte);
  contexteRef.current = contexte;
  const valeursRef = useRef(valeurs);
  valeursRef.current = valeurs;
  const defilementRestaure = useRef(false);
  // Identity of the save the open form will make (see enregistrerFormulaire).
  const operation = useRef<{ id: string; op_uuid: string } | null>(null);
  const suppressionEnCours = useRef(false);
  const restaurerApres = useRef(false);

  // ----------------------------------------------------------- loading
  // The screen shows the table as last seen at once, then the store's copy when it differs.
  const lectures = useRef(0);
  const [enLecture, setEnLecture] = useState(false);
  const charger = useCallback(async () => {
    lectures.current++;
    setEnLecture(true);
    try {
      const fraiches = await relireTable(module.table);
      if (fraiches) {
        setFiches(vueMemorisee(fraiches, `prep-${formation}`, () => preparerFiches(fraiches, formation)));
        // An open sheet shows the record as now stored, not as first drawn.
        setFicheOuverte((o) => (o ? (fraiches.find((f) => f.id === o.id) ?? o) : o));
      }
    } finally {
      lectures.current--;
      if (lectures.current === 0) setEnLecture(false);
    }
  }, [module.table, formation]);

  const prendreCopie = useCallback(
    (copie: Fiche[] | undefined) => {
      if (copie) setFiches(vueMemorisee(copie, `prep-${formation}`, () => preparerFiches(copie, formation)));
      void charger();
    },
    [charger, formation],
  );

  useEffect(() => {
    let minuterie = 0;
    void charger().then(() => {
      // The other modules then open at once too.
      minuterie = window.setTimeout(() => {
        void prechargerTables(TABLES_MODULES);
      }, 1500);
    });
    return () => window.clearTimeout(minuterie);
  }, [charger]);

  // The searchable text of every record is prepared once the list is on screen.
  useEffect(() => {
    if (!fiches) return;
    let i = 0;
    let minuterie = 0;
    const lot = () => {
      const fin = Math.min(fiches.length, i + 2000);
      for (; i < fin; i++) texteRecherche(fiches[i]);
      if (i < fiches.length) minuterie = window.setTimeout(lot, 0);
    };
    minuterie = window.setTimeout(lot, 50);
    return () => window.clearTimeout(minuterie);
  }, [fiches]);

  const triees = useMemo(
    () =>
      fiches
        ? vueMemorisee(fiches, `tri-${contexte.triColonne}-${contexte.triSens}`, () =>
            trierFiches(fiches, module, contexte.triColonne, contexte.triSens),
          )
        : [],
    [fiches, module, contexte.triColonne, contexte.triSens],
  );
  // Typing on at the end of the query only narrows the previous result.
  const precedent = useRef<{ source: Fiche[]; requete: string; filtre: string; resultat: Fiche[] } | null>(null);
  const affichees = useMemo(() => {
    const requete = normaliserRecherche(contexte.recherche).trim();
    const p = precedent.current;
    const base =
      p &&
      p.source === triees &&
      p.filtre === contexte.filtreStatut &&
      p.requete !== '' &&
      requete.startsWith(p.requete)
        ? p.resultat
        : triees;
    const resultat = filtrerFiches(base, contexte.recherche, contexte.filtreStatut);
    precedent.current = { source: triees, requete, filtre: contexte.filtreStatut, resultat };
    return resultat;
  }, [triees, contexte.recherche, contexte.filtreStatut]);

  const majContexte = useCallback(
    (partiel: Partial<ContexteListe>) => {
      setContexte((p) => {
        const n = { ...p, ...partiel };
        ecrireContexteListe(module.id, n);
        return n;
      });
    },
    [module.id],
  );

  // ----------------------------------------------------------- scroll memory
  const vueRef = useRef(vue);
  vueRef.current = vue;
  const memoriserDefilement = useCallback(() => {
    if (vueRef.current === 'liste' && defilementRestaure.current) majContexte({ scrollY: window.scrollY });
  }, [majContexte]);

  useEffect(() => {
    if (vue !== 'liste') return;
    let image = 0;
    const surDefilement = () => {
      if (image) return;
      image = requestAnimationFrame(() => {
        image = 0;
        if (defilementRestaure.current)
          ecrireContexteListe(module.id, { ...contexteRef.current, scrollY: window.scrollY });
      });
    };
    window.addEventListener('scroll', surDefilement, { passive: true });
    return () => {
      if (image) cancelAnimationFrame(image);
      window.removeEventListener('scroll', surDefilement);
    };
  }, [vue, module.id]);

  // Back on the list (first load, or after a form or sheet): scroll to the remembered place.
  useLayoutEffect(() => {
    if (vue !== 'liste' || fiches === null) return;
    if (!defilementRestaure.current || restaurerApres.current) {
      restaurerApres.current = false;
      const y = lireContexteListe(module).scrollY;
      window.scrollTo(0, y);
      defilementRestaure.current = true;
    }
  }, [vue, fiches, module]);

  // ----------------------------------------------------------- shell notices
  useEffect(() => {
    c.signalerSousVue(vue);
  }, [vue]);
  useEffect(() => {
    c.signalerFormulaireModifie(modifie);
  }, [modifie]);
  useEffect(
    () => () => {
      c.signalerFormulaireModifie(false);
    },
    [],
  );

  // ----------------------------------------------------------- navigation between views
  const allerListe = useCallback(() => {
    restaurerApres.current = true;
    setVue('liste');
  }, []);

  const quitterVueListe = () => memoriserDefilement();

  const ouvrirNouveau = () => {
    if (!peutEcrire) {
      setMessage("Rôle Lecteur : la création d'enregistrements n'est pas autorisée.");
      return;
    }
    quitterVueListe();
    setValeurs(valeursNouvelles(module, lireBrouillon(module.id, formation)));
    operation.current = { id: nouvelUuid(), op_uuid: nouvelUuid() };
    setIdEdite(null);
    setBaseVersion(1);
    setErreurs({});
    setModifie(false);
    setDialogueQuitter(false);
    setVue('formulaire');
    window.scrollTo(0, 0);
  };

  const ouvrirEdition = (f: Fiche) => {
    if (!peutEcrire) {
      setMessage("Rôle Lecteur : la modification n'est pas autorisée.");
      return;
    }
    quitterVueListe();
    // The freshest copy of the record: another tab may have changed it since the list was drawn.
    const actuelle = copieTable(module.table)?.find((x) => x.id === f.id) ?? f;
    setValeurs(valeursEdition(module, actuelle));
    operation.current = { id: actuelle.id, op_uuid: nouvelUuid() };
    setIdEdite(actuelle.id);
    setBaseVersion(versionDeBase(actuelle));
    setErreurs({});
    setModifie(false);
    setDialogueQuitter(false);
    setVue('formulaire');
    window.scrollTo(0, 0);
  };

  const ouvrirFiche = (f: Fiche) => {
    quitterVueListe();
    setFicheOuverte(f);
    setVue('fiche');
    window.scrollTo(0, 0);
  };

  const quitterFormulaire = () => {
    if (modifie) setDialogueQuitter(true);
    else allerListe();
  };

  const abandonner = () => {
    setDialogueQuitter(false);
    setModifie(false);
    setIdEdite(null);
    allerListe();
  };

  // ----------------------------------------------------------- form
  const vueCalculee = useMemo(() => evaluerCalcules(module, valeurs), [module, valeurs]);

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

  const enregistrerFormulaire = async () => {
    if (!peutEcrire) {
      setMessage('Rôle Lecteur : enregistrement refusé (lecture seule).');
      return;
    }
    const actuelles = valeursRef.current;
    const controle = controlerValeurs(module, evaluerCalcules(module, actuelles));
    if (Object.keys(controle).length > 0) {
      setErreurs(controle);
      setDialogueQuitter(false);
      return;
    }
    const edition = idEdite;
    // Every press of "Enregistrer" on this form carries the same id and operation id: a
    // second press while the first save runs replays it instead of adding a record.
    const op = operation.current ?? { id: edition ?? nouvelUuid(), op_uuid: nouvelUuid() };
    operation.current = op;
    const r = await enregistrer(
      ecriture,
      { ...ficheAEnregistrer(module, actuelles, edition), id: op.id, op_uuid: op.op_uuid },
      edition ? baseVersion : null,
    );
    if (!r.ok) {
      setMessage(r.message ?? 'Enregistrement non appliqué.');
      setDialogueQuitter(false);
      if (r.conflit) {
        setModifie(false);
        setIdEdite(null);
        allerListe();
      }
      return;
    }
    if (!edition) effacerBrouillon(module.id, formation);
    setMessage(r.message ?? (edition ? 'Modifications enregistrées.' : 'Enregistrement créé avec succès.'));
    setModifie(false);
    setDialogueQuitter(false);
    setIdEdite(null);
    setErreurs({});
    if (r.record) {
      setFicheOuverte(r.record as Fiche);
      prendreCopie(copieEnregistree(module.table, r.record as Fiche));
    } else {
      void charger();
    }
    c.donneesModifiees();
    allerListe();
  };

  // ----------------------------------------------------------- deletion
  const demanderSuppression = (ids: string[], libelle: string) => {
    if (!peutSupprimer) {
      setMessage("Votre rôle ne permet pas la suppression d'enregistrements.");
      return;
    }
    if (ids.length > 0) setSuppression({ ids, libelle });
  };

  const confirmerSuppression = async () => {
    const demande = suppression;
    // A second confirmation while the first runs would journal the deletion twice.
    if (!demande || suppressionEnCours.current) return;
    suppressionEnCours.current = true;
    let r: Awaited<ReturnType<typeof supprimer>>;
    try {
      r = await supprimer(ecriture, demande.ids);
    } finally {
      suppressionEnCours.current = false;
    }
    if (!r.ok && r.message === undefined) return; // nothing applied: the dialog stays as it was
    setSuppression(null);
    const faits = new Set(r.supprimes);
    setSelection((s) => new Set([...s].filter((id) => !faits.has(id))));
    if (vueRef.current === 'fiche' && ficheOuverte && faits.has(ficheOuverte.id)) {
      setFicheOuverte(null);
      allerListe();
    }
    prendreCopie(copieSupprimee(module.table, r.supprimes));
    if (faits.size > 0) c.donneesModifiees();
    setMessage(r.ok ? `${demande.ids.length} élément(s) supprimé(s) définitivement.` : (r.message ?? null));
  };

  // ----------------------------------------------------------- sheet actions
  const encaisser = async (vente: Fiche) => {
    if (!peutEcrire) {
      setMessage('Rôle Lecteur : encaissement refusé (accès en lecture seule).');
      return;
    }
    const e = mouvementEncaissement(vente);
    if (!e.ok) {
      setMessage(e.message);
      return;
    }
    const r = await enregistrer({ ...ecriture, table: 'mouvements_caisse' }, e.mouvement, null);
    if (!r.ok) {
      setMessage(r.message || 'Encaissement refusé.');
      return;
    }
    if (r.record) copieEnregistree('mouvements_caisse', r.record as Fiche);
    c.donneesModifiees();
    setMessage(r.message || messageEncaissement(e.montant, devise));
  };

  const whatsapp = async (f: Fiche) => {
    await envoyerWhatsApp(resumeWhatsApp(module, f, c.identite.nomOrganisme, devise));
    setMessage('WhatsApp ouvert avec le récapitulatif de la fiche.');
    return 'WhatsApp ouvert avec le récapitulatif de la fiche.';
  };

  const imprimer = async (d: DemandeDocument) => setMessage(await imprimerDemande(d));
  const apercu = (d: DemandeDocument) => ouvrirApercu(d, c);
  // Leaving the module screen closes its document viewer.
  useEffect(() => () => fermerDocument(), []);
  const demandeDeFiche = (f: Fiche) => demandeFiche(module, f, devise, c.identite, () => whatsapp(f));

  const selectionAffichee = () => affichees.filter((f) => selection.has(f.id));

  // ----------------------------------------------------------- back action
  const etatRetour = useRef({
    actionsTel,
    dialogueQuitter,
    outilsOuverts,
    suppression,
    vue,
    quitterFormulaire,
    allerListe,
  });
  etatRetour.current = { actionsTel, dialogueQuitter, outilsOuverts, suppression, vue, quitterFormulaire, allerListe };
  useEffect(() => {
    const surRetour = (e: Event) => {
      const s = etatRetour.current;
      if (s.actionsTel) setActionsTel(null);
      else if (s.dialogueQuitter) setDialogueQuitter(false);
      else if (s.outilsOuverts) setOutilsOuverts(false);
      else if (s.suppression) setSuppression(null);
      else if (s.vue === 'formulaire') s.quitterFormulaire();
      else if (s.vue === 'fiche') s.allerListe();
      else return;
      e.preventDefault();
    };
    window.addEventListener('vestra-back-module', surRetour);
    return () => window.removeEventListener('vestra-back-module', surRetour);
  }, []);

  // ----------------------------------------------------------- rendering
  // One polite live region that stays in place, so every new message is announced.
  const barreInfo = (
    <div className={message !== null ? 'm-info' : 'm-info m-info--vide'} role="status" aria-live="polite">
      {message !== null && (
        <>
          <span>{message}</span>
          <Bouton variante="discret" etiquette="Fermer le message" onClick={() => setMessage(null)}>
            Fermer
          </Bouton>
        </>
      )}
    </div>
  );

  let contenu;
  if (vue === 'formulaire') {
    contenu = (
      <>
        <BarreContexte
          titre={`${idEdite ? 'Modifier' : 'Nouveau'} · ${module.objetCentral}`}
          fin="Annuler"
          quitter={quitterFormulaire}
        />
        {barreInfo}
        <FormulaireModule
          module={module}
          valeurs={valeurs}
          vueCalculee={vueCalculee}
          erreurs={erreurs}
          edition={idEdite !== null}
          devise={devise}
          proposerFormation={!formation && idEdite === null && !c.modeSecondaire}
          surChangement={changerValeur}
          surEnregistrer={() => {
            void enregistrerFormulaire();
          }}
          surAnnuler={quitterFormulaire}
          surFormation={() => {
            // The typed values are in the draft already: switching to practice loses nothing.
            setModifie(false);
            c.signalerFormulaireModifie(false);
            c.pratiquerModule(module.id);
          }}
        />
      </>
    );
  } else if (vue === 'fiche' && ficheOuverte) {
    const f = ficheOuverte;
    contenu = (
      <>
        <BarreContexte titre={`Fiche · ${module.objetCentral}`} fin="Fermer" quitter={allerListe} />
        {barreInfo}
        <FicheModule
          module={module}
          fiche={f}
          devise={devise}
          peutEcrire={peutEcrire}
          peutSupprimer={peutSupprimer}
          encaisser={() => {
            void encaisser(f);
          }}
          supprimer={() => demanderSuppression([f.id], `cette fiche (${module.objetCentral})`)}
          modifier={() => ouvrirEdition(f)}
          whatsapp={() => {
            void whatsapp(f);
          }}
          imprimer={() => {
            void imprimer(demandeDeFiche(f));
          }}
          apercu={() => {
            apercu(demandeDeFiche(f));
          }}
        />
      </>
    );
  } else {
    contenu = (
      <>
        {barreInfo}
        <ListeModule
          module={module}
          fiches={fiches}
          affichees={affichees}
          contexte={contexte}
          majContexte={majContexte}
          selection={selection}
          definirSelection={setSelection}
          peutEcrire={peutEcrire}
          peutSupprimer={peutSupprimer}
          telephone={telephone}
          devise={devise}
          outilsOuverts={outilsOuverts}
          basculerOutils={setOutilsOuverts}
          actions={{
            nouveau: ouvrirNouveau,
            ouvrir: ouvrirFiche,
            modifier: ouvrirEdition,
            supprimerSelection: () =>
              demanderSuppression([...selection], `${selection.size} élément(s) sélectionné(s)`),
            actionsTelephone: setActionsTel,
            pdfListe: () => {
              apercu(demandeListe(module, affichees, devise, c.identite));
            },
            pdfSelection: () => {
              apercu(demandeSelection(module, selectionAffichee(), selection.size, devise, c.identite));
            },
            imprimerSelection: () => {
              void imprimer(demandeSelection(module, selectionAffichee(), selection.size, devise, c.identite));
            },
            ficheVierge: () => {
              apercu(demandeVierge(module, devise, c.identite));
            },
          }}
        />
      </>
    );
  }

  return (
    <section
      className={`m-ecran${telephone ? ' m-ecran--telephone' : ''}`}
      aria-label={module.nom}
      data-vue={vue}
      data-lecture={enLecture ? 'en-cours' : 'finie'}
    >
      {contenu}

      {actionsTel && (
        <FeuilleActions
          fiche={actionsTel}
          peutEcrire={peutEcrire}
          peutSupprimer={peutSupprimer}
          fermer={() => setActionsTel(null)}
          ouvrir={() => {
            setActionsTel(null);
            ouvrirFiche(actionsTel);
          }}
          modifier={() => {
            setActionsTel(null);
            ouvrirEdition(actionsTel);
          }}
          apercu={() => {
            setActionsTel(null);
            apercu(demandeDeFiche(actionsTel));
          }}
          imprimer={() => {
            setActionsTel(null);
            void imprimer(demandeDeFiche(actionsTel));
          }}
          supprimer={() => {
            setActionsTel(null);
            demanderSuppression([actionsTel.id], libelleEnregistrement(actionsTel));
          }}
        />
      )}

      <Dialogue
        ouvert={dialogueQuitter}
        nom="Modifications non enregistrées"
        titre="Modifications non enregistrées"
        onFermer={() => setDialogueQuitter(false)}
        actions={
          <>
            <Bouton onClick={() => setDialogueQuitter(false)} autoFocus>
              Continuer la saisie
            </Bouton>
            <Bouton variante="danger" onClick={abandonner}>
              Abandonner
            </Bouton>
            <Bouton
              variante="primaire"
              onClick={() => {
                void enregistrerFormulaire();
              }}
            >
              Enregistrer
            </Bouton>
          </>
        }
      >
        <p>
          Vous avez commencé à renseigner ce formulaire. Souhaitez-vous enregistrer avant de quitter ou abandonner vos
          modifications ?
        </p>
      </Dialogue>

      <Dialogue
        ouvert={suppression !== null}
        nom="Confirmer la suppression"
        titre="Confirmer la suppression"
        onFermer={() => setSuppression(null)}
        actions={
          <>
            <Bouton onClick={() => setSuppression(null)} autoFocus>
              Annuler
            </Bouton>
            <Bouton
              variante="danger"
              onClick={() => {
                void confirmerSuppression();
              }}
            >
              Confirmer la suppression
            </Bouton>
          </>
        }
      >
        <p>
          Voulez-vous supprimer définitivement <strong>{suppression?.libelle}</strong> ? Cette opération est enregistrée
          dans le journal d'audit SHA-256.
        </p>
      </Dialogue>
    </section>
  );
}

function BarreContexte({ titre, fin, quitter }: { titre: string; fin: string; quitter: () => void }) {
  return (
    <div className="m-barre-ctx">
      <Bouton variante="discret" icone="chevron-gauche" onClick={quitter}>
        Retour
      </Bouton>
      <h2 className="m-barre-ctx__titre">{titre}</h2>
      <Bouton variante="discret" onClick={quitter}>
        {fin}
      </Bouton>
    </div>
  );
}

function FeuilleActions({
  fiche,
  peutEcrire,
  peutSupprimer,
  fermer,
  ouvrir,
  modifier,
  apercu,
  imprimer,
  supprimer: supprimerFiche,
}: {
  fiche: Fiche;
  peutEcrire: boolean;
  peutSupprimer: boolean;
  fermer: () => void;
  ouvrir: () => void;
  modifier: () => void;
  apercu: () => void;
  imprimer: () => void;
  supprimer: () => void;
}) {
  const nom = libelleEnregistrement(fiche);
  const premier = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    premier.current?.focus();
    const touche = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        fermer();
      }
    };
    window.addEventListener('keydown', touche);
    return () => window.removeEventListener('keydown', touche);
  }, [fermer]);
  return (
    <>
      <div className="m-feuille-fond" onClick={fermer} aria-hidden="true" />
      <div className="m-feuille" role="dialog" aria-modal="true" aria-label={nom}>
        <div className="m-feuille__barre">
          <Bouton variante="discret" icone="chevron-gauche" onClick={fermer}>
            Retour
          </Bouton>
          <strong className="m-feuille__titre">{nom}</strong>
          <Bouton variante="discret" icone="fermer" onClick={fermer}>
            Fermer
          </Bouton>
        </div>
        <div className="m-feuille__actions">
          <button ref={premier} type="button" onClick={ouvrir}>
            Ouvrir la fiche détaillée
          </button>
          {peutEcrire && (
            <button type="button" onClick={modifier}>
              Modifier l'enregistrement
            </button>
          )}
          <button type="button" onClick={apercu}>
            Aperçu &amp; PDF A4
          </button>
          <button type="button" onClick={imprimer}>
            Imprimer A4
          </button>
          {peutSupprimer && (
            <button type="button" className="m-feuille__danger" onClick={supprimerFiche}>
              Supprimer
            </button>
          )}
        </div>
      </div>
    </>
  );
}
