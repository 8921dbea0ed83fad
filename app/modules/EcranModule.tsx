// Module screen: one generic screen for the five business modules, driven by the
// module descriptor. Three views: list, record form, record sheet. This file puts
// together the hooks and pieces beside it: table loading, list display, scroll
// memory, form, saving, deletion, documents and the back request.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Fiche, Module } from '../donnees/types';
import { useCoquille } from '../coquille/contexte';
import { demandeListe, demandeSelection, demandeVierge } from './actionsDocuments';
import type { ContexteEcriture } from './canal';
import { BarreContexte, BarreInfo } from './BarresEcran';
import { DialogueDoublonsCsv } from './DialogueDoublonsCsv';
import { DialogueQuitterFormulaire } from './DialogueQuitterFormulaire';
import { DialogueSuppression } from './DialogueSuppression';
import { FeuilleActions } from './FeuilleActions';
import { FicheModule } from './FicheModule';
import { FormulaireModule } from './FormulaireModule';
import { avecOptions, ficheModifieeAilleurs, MSG_FICHE_MODIFIEE_AILLEURS } from './formulaire';
import { libelleEnregistrement } from './liste';
import { ListeModule } from './ListeModule';
import { useCsvModule } from './useCsvModule';
import { useDocumentsModule } from './useDocumentsModule';
import { useEncaissement } from './useEncaissement';
import { useEnregistrementFormulaire } from './useEnregistrementFormulaire';
import { useFormulaireModule } from './useFormulaireModule';
import { useListeAffichee } from './useListeAffichee';
import { useMemoireDefilement } from './useMemoireDefilement';
import { useRetourModule } from './useRetourModule';
import { useSuppressionFiches } from './useSuppressionFiches';
import { useTableModule } from './useTableModule';
import { useTelephone } from './useTelephone';
import './modules.css';

type Vue = 'liste' | 'formulaire' | 'fiche';

export function EcranModule({ module }: { module: Module }) {
  const c = useCoquille();
  // Entering another module or switching the training mode starts the screen afresh.
  return <EcranModuleInterne key={`${module.id}-${c.modeFormation ? 'formation' : 'reel'}`} module={module} />;
}

function EcranModuleInterne({ module: descripteur }: { module: Module }) {
  const c = useCoquille();
  const { signalerSousVue } = c;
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
  // The view when a deletion ends: a back request may have left the sheet while it ran.
  const vueRef = useRef(vue);
  vueRef.current = vue;
  const [ficheOuverte, setFicheOuverte] = useState<Fiche | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [selection, setSelection] = useState<Set<string>>(() => new Set());
  const [outilsOuverts, setOutilsOuverts] = useState(false);
  const [actionsTel, setActionsTel] = useState<Fiche | null>(null);
  // Stable, so a background read while the phone's action sheet is open leaves its focus alone.
  const fermerActionsTel = useCallback(() => setActionsTel(null), []);

  // An open sheet shows the record as now stored, not as first drawn.
  const suivreFicheOuverte = useCallback((fraiches: Fiche[]) => {
    setFicheOuverte((o) => (o ? (fraiches.find((f) => f.id === o.id) ?? o) : o));
  }, []);
  const table = useTableModule(module.table, formation, suivreFicheOuverte);
  const { contexte, majContexte, affichees } = useListeAffichee(module, table.fiches);
  const defilement = useMemoireDefilement(module, vue === 'liste', table.fiches, contexte, majContexte);

  useEffect(() => {
    signalerSousVue(vue);
  }, [signalerSousVue, vue]);

  // ----------------------------------------------------------- navigation between views
  const allerListe = () => {
    defilement.restaurerAuRetour();
    setVue('liste');
  };
  // Another view remembers where the list was and opens at its top.
  const quitterListe = (suivante: Vue) => {
    defilement.memoriser();
    setVue(suivante);
    window.scrollTo(0, 0);
  };

  const formulaire = useFormulaireModule(module, formation, allerListe);

  // A collaborator saved the record being edited: say so now, the save will offer the choice.
  const { idEdite, baseVersion } = formulaire;
  const modifieeAilleurs = vue === 'formulaire' && ficheModifieeAilleurs(table.fiches, idEdite, baseVersion);
  useEffect(() => {
    if (modifieeAilleurs) setMessage(MSG_FICHE_MODIFIEE_AILLEURS);
  }, [modifieeAilleurs]);

  const ouvrirNouveau = () => {
    if (!peutEcrire) {
      setMessage("Rôle Lecteur : la création d'enregistrements n'est pas autorisée.");
      return;
    }
    formulaire.commencerNouveau();
    quitterListe('formulaire');
  };

  const ouvrirEdition = (f: Fiche) => {
    if (!peutEcrire) {
      setMessage("Rôle Lecteur : la modification n'est pas autorisée.");
      return;
    }
    formulaire.commencerEdition(f);
    quitterListe('formulaire');
  };

  const ouvrirFiche = (f: Fiche) => {
    setFicheOuverte(f);
    quitterListe('fiche');
  };

  // ----------------------------------------------------------- writes and documents
  const enregistrerFormulaire = useEnregistrementFormulaire({
    module,
    ecriture,
    peutEcrire,
    formulaire,
    informer: setMessage,
    allerListe,
    surEnregistre: (f) => {
      if (f) setFicheOuverte(f);
      table.apresEnregistrement(f);
    },
  });
  const enregistrer = () => {
    void enregistrerFormulaire();
  };

  const suppression = useSuppressionFiches({
    ecriture,
    peutSupprimer,
    informer: setMessage,
    surSupprimees: (ids) => {
      const faits = new Set(ids);
      setSelection((s) => new Set([...s].filter((id) => !faits.has(id))));
      if (vueRef.current === 'fiche' && ficheOuverte && faits.has(ficheOuverte.id)) {
        setFicheOuverte(null);
        allerListe();
      }
      table.apresSuppression(ids);
    },
  });

  const encaisser = useEncaissement(ecriture, peutEcrire, devise, setMessage);
  const csv = useCsvModule({
    module,
    ecriture,
    peutEcrire,
    informer: setMessage,
    surImportees: (derniere) => table.apresEnregistrement(derniere),
    existantes: () => table.fiches ?? [],
  });
  const documents = useDocumentsModule(module, devise, setMessage);
  const apercuFiche = (f: Fiche) => documents.apercu(documents.demandeDeFiche(f));
  const imprimerFiche = (f: Fiche) => {
    void documents.imprimer(documents.demandeDeFiche(f));
  };
  const demandeDeSelection = () =>
    demandeSelection(
      module,
      affichees.filter((f) => selection.has(f.id)),
      selection.size,
      devise,
      c.identite,
    );

  useRetourModule([
    [actionsTel !== null, fermerActionsTel],
    [formulaire.dialogueQuitter, formulaire.fermerDialogue],
    [outilsOuverts, () => setOutilsOuverts(false)],
    [suppression.demande !== null, suppression.annuler],
    [vue === 'formulaire', formulaire.quitter],
    [vue === 'fiche', allerListe],
  ]);

  // ----------------------------------------------------------- rendering
  const barreInfo = <BarreInfo message={message} fermer={() => setMessage(null)} />;

  let contenu;
  if (vue === 'formulaire') {
    contenu = (
      <>
        <BarreContexte
          titre={`${formulaire.idEdite ? 'Modifier' : 'Nouveau'} · ${module.objetCentral}`}
          fin="Annuler"
          quitter={formulaire.quitter}
        />
        {barreInfo}
        <FormulaireModule
          module={module}
          valeurs={formulaire.valeurs}
          vueCalculee={formulaire.vueCalculee}
          erreurs={formulaire.erreurs}
          edition={formulaire.idEdite !== null}
          devise={devise}
          proposerFormation={!formation && formulaire.idEdite === null && !c.modeSecondaire}
          surChangement={formulaire.changerValeur}
          surEnregistrer={enregistrer}
          surAnnuler={formulaire.quitter}
          surFormation={formulaire.pratiquer}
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
          supprimer={() => suppression.demander([f.id], `cette fiche (${module.objetCentral})`)}
          modifier={() => ouvrirEdition(f)}
          whatsapp={() => {
            void documents.whatsapp(f);
          }}
          imprimer={() => imprimerFiche(f)}
          apercu={() => apercuFiche(f)}
        />
      </>
    );
  } else {
    contenu = (
      <>
        {barreInfo}
        <ListeModule
          module={module}
          fiches={table.fiches}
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
          importEnCours={csv.importEnCours}
          actions={{
            importerCsv: (fichier) => {
              void csv.importer(fichier);
            },
            exporterCsv: () => {
              void csv.exporter(affichees);
            },
            nouveau: ouvrirNouveau,
            ouvrir: ouvrirFiche,
            modifier: ouvrirEdition,
            supprimerSelection: () =>
              suppression.demander([...selection], `${selection.size} élément(s) sélectionné(s)`),
            actionsTelephone: setActionsTel,
            pdfListe: () => documents.apercu(demandeListe(module, affichees, devise, c.identite)),
            pdfSelection: () => documents.apercu(demandeDeSelection()),
            imprimerSelection: () => {
              void documents.imprimer(demandeDeSelection());
            },
            ficheVierge: () => documents.apercu(demandeVierge(module, devise, c.identite)),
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
      data-lecture={table.enLecture ? 'en-cours' : 'finie'}
    >
      {contenu}

      {actionsTel && (
        <FeuilleActions
          fiche={actionsTel}
          peutEcrire={peutEcrire}
          peutSupprimer={peutSupprimer}
          fermer={fermerActionsTel}
          actions={{
            ouvrir: ouvrirFiche,
            modifier: ouvrirEdition,
            apercu: apercuFiche,
            imprimer: imprimerFiche,
            supprimer: (f) => suppression.demander([f.id], libelleEnregistrement(f)),
          }}
        />
      )}

      <DialogueDoublonsCsv confirmation={csv.confirmation} />
      <DialogueQuitterFormulaire
        ouvert={formulaire.dialogueQuitter}
        continuer={formulaire.fermerDialogue}
        abandonner={formulaire.abandonner}
        enregistrer={enregistrer}
      />

      <DialogueSuppression
        demande={suppression.demande}
        annuler={suppression.annuler}
        confirmer={() => {
          void suppression.confirmer();
        }}
      />
    </section>
  );
}
